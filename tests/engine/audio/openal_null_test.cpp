// The OpenAL backend on the null driver: a real device and real sources, no sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/openal_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "tests/engine/audio/openal_kit.hpp"
#include "tests/engine/probe.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using engine::audio::OpenAlBackend;
using openal_tests::eventually;
using openal_tests::kSounds;

struct NullDevice : ::testing::Test {
    std::unique_ptr<OpenAlBackend> backend = OpenAlBackend::open(kSounds);
    void SetUp() override {
        if (!backend) GTEST_SKIP() << "OpenAL cannot open even its null device here";
    }
};

TEST_F(NullDevice, OpensTheNoOutputDevice) { EXPECT_EQ(backend->deviceName(), "No Output"); }

TEST_F(NullDevice, ReadsClipLengthsFromTheFiles) {
    EXPECT_NEAR(backend->clipLength("siren"), 2.0, 1e-6);
    EXPECT_NEAR(backend->clipLength("music"), 16.0, 1e-6);
    EXPECT_THROW(backend->clipLength("no such clip"), engine::audio::ClipError);
    EXPECT_THROW(backend->clipLength("../sounds/siren"), engine::audio::ClipError);
}

TEST_F(NullDevice, AOneShotEndsWhileALoopGoesOn) {
    backend->start(1, "siren", true, 1, 1, 0);
    backend->start(2, "click", false, 1, 1, 0);
    EXPECT_TRUE(backend->sounding(1));
    EXPECT_TRUE(backend->sounding(2));
    ASSERT_TRUE(eventually([&] { return !backend->sounding(2); }));
    // The siren started first and is longer than the click, but loops: it must still sound.
    EXPECT_TRUE(backend->sounding(1));
    backend->stop(1);
    EXPECT_FALSE(backend->sounding(1));
    // The siren's source, given back, plays the next clip.
    backend->start(3, "siren", false, 1, 1, 0);
    EXPECT_TRUE(backend->sounding(3));
    backend->stop(3);
    EXPECT_EQ(backend->voiceCount(), 1u);  // the finished click keeps its source until stopped
    backend->stop(2);
    EXPECT_EQ(backend->voiceCount(), 0u);
}

TEST_F(NullDevice, TheGlobalPauseHoldsEverySource) {
    // A second device keeps playing while this one is paused, to know time has passed.
    auto other = OpenAlBackend::open(kSounds);
    ASSERT_TRUE(other);
    backend->start(1, "mine_explosion", false, 1, 1, 0);
    backend->setListener(1, true);
    double heldAt = backend->offsetOf(1);
    other->start(1, "gunshot", false, 1, 1, 0);
    ASSERT_TRUE(eventually([&] { return !other->sounding(1); }));
    EXPECT_EQ(backend->offsetOf(1), heldAt);
    EXPECT_TRUE(backend->sounding(1));
    // Started while paused: waits at its start.
    backend->start(2, "click", false, 1, 1, 0);
    EXPECT_TRUE(backend->sounding(2));
    backend->setListener(1, false);
    ASSERT_TRUE(eventually([&] { return !backend->sounding(2); }));
    ASSERT_TRUE(eventually([&] { return backend->offsetOf(1) > heldAt || !backend->sounding(1); }));
}

TEST_F(NullDevice, PitchZeroHoldsTheClip) {
    auto other = OpenAlBackend::open(kSounds);
    ASSERT_TRUE(other);
    backend->start(1, "mine_explosion", false, 0, 1, 0);
    other->start(1, "gunshot", false, 1, 1, 0);
    ASSERT_TRUE(eventually([&] { return !other->sounding(1); }));
    EXPECT_EQ(backend->offsetOf(1), 0.0);
    backend->setPitch(1, 4);
    ASSERT_TRUE(eventually([&] { return backend->offsetOf(1) > 0 || !backend->sounding(1); }));
}

// Headphone rendering forced on and off; the clips go on playing across the device's reset.
TEST_F(NullDevice, HeadphoneRenderingIsASetting) {
    backend->start(1, "siren", true, 1, 1, 0);
    backend->setHrtf(engine::audio::Hrtf::On);
    EXPECT_EQ(backend->hrtfStatus().rfind("on", 0), 0u) << backend->hrtfStatus();
    backend->setHrtf(engine::audio::Hrtf::Off);
    EXPECT_EQ(backend->hrtfStatus(), "off");
    EXPECT_TRUE(backend->sounding(1));
}

TEST_F(NullDevice, StartsAtTheOffsetGiven) {
    // Slowed right down, so neither reaches the end of the clip while it is looked at.
    backend->start(1, "music", false, 0.01f, 1, 2.5);
    EXPECT_GE(backend->offsetOf(1), 2.5);
    EXPECT_LT(backend->offsetOf(1), 4.0);
    backend->start(2, "music", true, 0.01f, 1, 18.5);  // a loop of 16 s wraps to within one pass
    EXPECT_GE(backend->offsetOf(2), 2.5);
    EXPECT_LT(backend->offsetOf(2), 4.0);
}

TEST_F(NullDevice, FinishedOneShotsGiveBackTheirSources) {
    // More one-shots than the device has sources, none of them stopped by the game.
    constexpr engine::audio::VoiceId kMany = 400;
    for (engine::audio::VoiceId v = 1; v <= kMany; ++v) backend->start(v, "click", false, 1, 1, 0);
    ASSERT_TRUE(eventually([&] {
        for (engine::audio::VoiceId v = 1; v <= kMany; ++v)
            if (backend->sounding(v)) return false;
        return true;
    }));
    backend->start(kMany + 1, "click", false, 1, 1, 0);
    EXPECT_TRUE(backend->sounding(kMany + 1));
}

TEST_F(NullDevice, RefusesSamplesItCannotPlay) {
    platform::testing::TempDir dir;
    {
        // 8-bit mono: a valid WAV file, but not a format the game ships.
        std::ofstream f(dir.path() / "eight_bit.wav", std::ios::binary);
        auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4), u32(36 + 4), f.write("WAVEfmt ", 8), u32(16);
        u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        f.write("data", 4), u32(4), f.write("\x80\x90\x70\x80", 4);
    }
    auto local = OpenAlBackend::open(dir.path());
    ASSERT_TRUE(local);
    EXPECT_THROW(local->clipLength("eight_bit"), engine::audio::ClipError);
}

TEST_F(NullDevice, AnAudioSourceReportsWhatItsSourceDoes) {
    testkit::TestWorld t;
    OpenAlBackend* al = backend.get();
    {
        engine::audio::AudioSystem audio(t.world, std::move(backend));
        auto& loop = t.world.create("Music").add<engine::audio::AudioSource>();
        loop.clip = "music";
        loop.loop = true;
        auto& shot = t.world.create("Gun").add<engine::audio::AudioSource>();
        shot.clip = "gunshot";
        loop.Play();
        shot.Play();
        EXPECT_TRUE(loop.isPlaying());
        EXPECT_TRUE(shot.isPlaying());
        EXPECT_EQ(al->voiceCount(), 2u);
        // The device finishes the shot; the world's clock has not moved, so only the
        // source's own state can say so.
        ASSERT_TRUE(eventually([&] { return !shot.isPlaying(); }));
        EXPECT_TRUE(loop.isPlaying());
        loop.Stop();
        EXPECT_FALSE(loop.isPlaying());
        EXPECT_EQ(al->voiceCount(), 1u);
        t.world.clear();
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("ALSOFT_CONF");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
