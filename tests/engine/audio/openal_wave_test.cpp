// The OpenAL backend on the wave driver, which writes what would be heard to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/audio/openal_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "tests/engine/audio/openal_kit.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using engine::audio::OpenAlBackend;
using openal_tests::eventually;
using openal_tests::kSounds;

platform::testing::TempDir* scratch = nullptr;
std::filesystem::path output() { return scratch->path() / "heard.wav"; }

// Plays one clip to its end at this master volume and returns what the device wrote.
std::vector<std::int16_t> heard(const char* clip, float volume) {
    std::vector<std::int16_t> samples;
    {
        auto backend = OpenAlBackend::open(kSounds);
        if (!backend) {
            ADD_FAILURE() << "the wave device did not open";
            return samples;
        }
        backend->setListener(volume, false);
        backend->start(1, clip, false, 1, 1, 0);
        if (!eventually([&] { return !backend->sounding(1); })) ADD_FAILURE() << "the clip never ended";
    }  // closing the device finishes the file
    auto info = engine::audio::readWavInfo(output());
    EXPECT_EQ(info.bitsPerSample, 16);
    samples.resize(info.dataBytes / 2);
    std::ifstream in(output(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(info.dataOffset));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return samples;
}

int peak(const std::vector<std::int16_t>& samples) {
    int p = 0;
    for (std::int16_t s : samples) p = std::max(p, std::abs(int(s)));
    return p;
}

TEST(WaveDevice, APlayedClipIsHeard) {
    auto samples = heard("gunshot", 1);
    // A 0.45 s clip at 22050 Hz, resampled to the device: there is at least that much.
    EXPECT_GT(samples.size(), 22050u * 45 / 100);
    EXPECT_GT(peak(samples), 3000);
}

TEST(WaveDevice, MasterVolumeZeroIsSilence) {
    auto samples = heard("gunshot", 0);
    EXPECT_GT(samples.size(), 22050u * 45 / 100);
    EXPECT_EQ(peak(samples), 0);
}

}  // namespace

int main(int argc, char** argv) {
    platform::testing::TempDir dir;
    scratch = &dir;
    {
        // Integer samples without dither, so silence is exactly zero.
        std::ofstream conf(dir.path() / "alsoft.conf");
        conf << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=22050\ndither=false\n"
             << "[wave]\nfile=" << output().string() << "\n";
    }
    unsetenv("ALSOFT_DRIVERS");
    setenv("ALSOFT_CONF", (dir.path() / "alsoft.conf").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
