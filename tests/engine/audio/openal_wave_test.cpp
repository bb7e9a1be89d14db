// The OpenAL backend on the wave driver, which writes what would be heard to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/audio/audio_system.hpp"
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

std::vector<std::int16_t> recorded() {
    std::vector<std::int16_t> samples;
    auto info = engine::audio::readWavInfo(output());
    samples.resize(info.dataBytes / 2);
    std::ifstream in(output(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(info.dataOffset));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return samples;
}

// The loudest moment the game has: a burst of thirty sniper shots and three mines at once,
// over the music, all at the listener. What reaches the device never touches full scale.
TEST(WaveDevice, ABurstOfShotsAndBlastsDoesNotClip) {
    {
        auto backend = OpenAlBackend::open(kSounds);
        ASSERT_TRUE(backend);
        OpenAlBackend* al = backend.get();
        engine::World world;
        engine::audio::AudioSystem audio(world, std::move(backend));
        std::vector<engine::audio::VoiceId> ids;
        engine::audio::VoiceRequest music;
        music.clip = "music_alert";
        music.bus = engine::audio::Bus::Music;
        ids.push_back(audio.play(music));
        for (int i = 0; i < 30; ++i) ids.push_back(audio.playFlat("shot_sniper"));
        for (int i = 0; i < 3; ++i) ids.push_back(audio.playFlat("mine_explosion"));
        EXPECT_LE(audio.audibleCount(), 1u + engine::audio::AudioSystem::kMaxSameClip * 2);
        // Only until the shots have rung out: the music clip is long.
        ASSERT_TRUE(eventually([&] {
            for (std::size_t i = 1; i < ids.size(); ++i)
                if (al->sounding(ids[i])) return false;
            return true;
        }));
        world.clear();
    }
    auto samples = recorded();
    ASSERT_GT(samples.size(), 22050u * 2);
    EXPECT_GT(peak(samples), 8000);
    EXPECT_LT(peak(samples), 32767);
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
