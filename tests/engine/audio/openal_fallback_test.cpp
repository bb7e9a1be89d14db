// With no device to open, the game keeps to the silent backend and says so once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/openal_backend.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "engine/log.hpp"
#include "tests/engine/audio/openal_kit.hpp"

namespace {

using openal_tests::kSounds;

TEST(NoDevice, RunsSilentAndSaysSoOnce) {
    EXPECT_EQ(engine::audio::OpenAlBackend::open(kSounds), nullptr);
    engine::Log log;
    engine::LogCapture capture(log);
    auto backend = engine::audio::openAudioOutput(kSounds, log);
    auto* silent = dynamic_cast<engine::audio::SilentBackend*>(backend.get());
    ASSERT_NE(silent, nullptr);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[0].message, "audio: no output device, running silent");
    // Still timed by the files' headers.
    EXPECT_NEAR(silent->clipLength("siren"), 2.0, 1e-6);
}

// Every clip shipped is of the kind the OpenAL backend plays: effects short, music loops
// under 20 s.
TEST(GameClips, AreShortMono16BitFiles) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSounds)) {
        if (entry.path().extension() != ".wav") continue;
        const std::string clip = entry.path().stem().string();
        auto info = engine::audio::readWavInfo(entry.path());
        EXPECT_EQ(info.channels, 1) << clip;
        EXPECT_EQ(info.sampleRate, 22050) << clip;
        EXPECT_EQ(info.bitsPerSample, 16) << clip;
        EXPECT_GT(info.seconds, 0.01) << clip;
        EXPECT_LE(info.seconds, clip.rfind("music", 0) == 0 ? 20.0 : 4.0) << clip;
        ++seen;
    }
    EXPECT_GE(seen, 30);
    for (const char* clip : {"mine_beep", "mine_explosion", "siren", "music", "gunshot", "click"})
        EXPECT_TRUE(std::filesystem::exists(kSounds / (std::string(clip) + ".wav"))) << clip;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "nonexistent", 1);
    unsetenv("ALSOFT_CONF");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
