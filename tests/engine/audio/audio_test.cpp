/*
 * Checks how audio sources keep time on a silent backend, where playback moves only as the world's
 * frames are stepped, so the results are exact and need no real waiting. The fixture builds a
 * world, an audio system and a scratch sound folder. The timing tests use a clip whose length is
 * defined in code, while the header and fault tests write small WAV files into the folder. A test
 * sets up a source, calls Play, advances the frames and then reads the playing state and position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "tests/engine/probe.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using engine::audio::AudioSource;
using engine::audio::AudioSystem;
using engine::audio::SilentBackend;

constexpr double kStep = 0.125;  // sums exactly

// Member order matters: the audio system is built from the world and the folder's path, so it
// comes last and is destroyed first.
struct Audio : ::testing::Test {
    platform::testing::TempDir sounds;
    testkit::TestWorld t;
    engine::World& w = t.world;
    engine::LogCapture logs{w.log()};
    AudioSystem audio{w, std::make_unique<SilentBackend>(sounds.path())};

    Audio() { audio.silentBackend()->defineClip("one second", 1.0); }
    // Clears the world while the audio system still exists, since members are destroyed only after
    // this body has run.
    ~Audio() override { w.clear(); }

    // Adding 0.5 rounds to the nearest whole frame, so pass multiples of kStep: 0.375 s is 3
    // frames.
    void advance(double seconds) { t.frames(static_cast<int>(seconds / kStep + 0.5), kStep); }
    AudioSource& source(const std::string& clip, bool loop = false, float pitch = 1) {
        auto& s = w.create("Source").add<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        s.pitch = pitch;
        return s;
    }
};

TEST_F(Audio, AClipPlaysForItsLengthAtItsPitch) {
    struct Case {
        float pitch;
        bool loop;
        double lastPlaying;  // seconds after Play at which it still plays
    };
    // The length is divided by the pitch's magnitude: 2 and -2 both end at 0.5 s, so 0.375 is the
    // last playing step, and 0.5 ends at 2 s.
    const Case cases[] = {{1, false, 0.875}, {2, false, 0.375}, {-2, false, 0.375}, {0.5f, false, 1.875}};
    for (const Case& c : cases) {
        AudioSource& s = source("one second", c.loop, c.pitch);
        s.Play();
        advance(c.lastPlaying);
        EXPECT_TRUE(s.isPlaying()) << c.pitch;
        // This step lands exactly on the end, which already counts as finished.
        advance(kStep);
        EXPECT_FALSE(s.isPlaying()) << c.pitch;
        w.destroy(s.object());
    }
    AudioSource& looped = source("one second", true);
    looped.Play();
    // Ten whole passes and a quarter, so the position wraps to 0.25.
    advance(10.25);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_DOUBLE_EQ(looped.position(), 0.25);
}

TEST_F(Audio, TheListenerPauseHoldsPlaybackAndTheTimeScaleDoesNot) {
    AudioSource& s = source("one second");
    s.Play();
    w.time().setScale(0);
    advance(0.5);
    audio.setListenerPaused(true);
    // Five times the clip's length: without the pause it would have ended.
    advance(5);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_DOUBLE_EQ(s.position(), 0.5);
    audio.setListenerPaused(false);
    advance(0.375);
    EXPECT_TRUE(s.isPlaying());
    advance(0.125);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, PitchChangedWhilePlayingKeepsWhatHasPlayed) {
    AudioSource& s = source("one second");
    s.Play();
    advance(0.5);
    s.setPitch(0.25f);  // the other half now takes 2 s
    // Were the new pitch applied to all the time since Play, the first 0.5 s would count as 0.125
    // and the clip would need 3.5 s more.
    advance(1.875);
    EXPECT_TRUE(s.isPlaying());
    advance(0.125);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, StopDeactivationAndReplay) {
    AudioSource& s = source("one second");
    s.Play();
    advance(0.5);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    s.Play();  // from the start again
    // With the earlier 0.5 s this makes 1.375 s, so a Play that resumed would have ended by now.
    advance(0.875);
    EXPECT_TRUE(s.isPlaying());
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());

    auto& auto_ = w.create("Auto");
    // Inactive before the source is added, so the clip and the flag are set by the time activation
    // starts it.
    auto_.setActive(false);
    auto& a = auto_.add<AudioSource>();
    a.clip = "one second";
    a.playOnActivate = true;
    EXPECT_FALSE(a.isPlaying());
    auto_.setActive(true);
    EXPECT_TRUE(a.isPlaying());
    // The read-only field the automation driver reads.
    EXPECT_EQ(a.type().field("playing")->get(a), true);
}

TEST_F(Audio, ListenerVolumeStaysBetweenZeroAndOne) {
    struct Case {
        float set;
        float reads;
    };
    // NaN has its own case because it fails every comparison and can slip through an ordinary
    // clamp.
    for (Case c :
         {Case{0.25f, 0.25f}, Case{1.5f, 1}, Case{-0.5f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        audio.setListenerVolume(c.set);
        EXPECT_EQ(audio.listenerVolume(), c.reads) << c.set;
    }
}

// The data chunk's header carries declaredData, but actualData zero bytes follow it; different
// values make a truncated file.
void writeWav(const std::filesystem::path& file, std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
              std::uint16_t bits, std::uint32_t declaredData, std::uint32_t actualData, bool extraChunk = false) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out << "RIFF";
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
    u32(36 + actualData);
    out << "WAVE";
    if (extraChunk) {
        out << "LIST";
        // The size leaves out the padding byte, so a reader must skip 4 bytes to reach the next
        // chunk.
        u32(3);
        out << "abc" << '\0';  // odd size, padded
    }
    out << "fmt ";
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(bits);
    out << "data";
    u32(declaredData);
    out << std::string(actualData, '\0');
}

TEST_F(Audio, ClipLengthsComeFromTheWaveHeader) {
    struct Case {
        const char* clip;
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint16_t bits;
        std::uint32_t declared, actual;
        bool extra;
        double seconds;
    };
    // Seconds are data bytes over bytes per second: 8000 / (8000 * 2) = 0.5. "cut short" declares
    // 2 s but holds 4000 bytes, and what is there counts: 0.5 s.
    const Case cases[] = {
        {"mono", 1, 8000, 16, 8000, 8000, false, 0.5},
        {"stereo", 2, 44100, 16, 176400, 176400, true, 1.0},
        {"cut short", 1, 8000, 8, 16000, 4000, false, 0.5},
    };
    for (const Case& c : cases) {
        writeWav(sounds / (std::string(c.clip) + ".wav"), 1, c.channels, c.rate, c.bits, c.declared, c.actual, c.extra);
        EXPECT_EQ(audio.clipLength(c.clip), c.seconds) << c.clip;
    }
    // Even the truncated file is read without a log line.
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(Audio, AClipThatCannotBePlayedIsReportedOnceAndDoesNotPlay) {
    writeWav(sounds / "adpcm.wav", 2, 1, 8000, 4, 100, 100);
    platform::testing::writeFile(sounds / "text.wav", "not a sound");
    struct Case {
        const char* clip;
        const char* fault;
    };
    const Case cases[] = {{"adpcm", "is not PCM or float"},
                          {"text", "not a RIFF/WAVE file"},
                          {"missing", "cannot be read"},
                          {"../one second", "is not a clip name"}};
    for (const Case& c : cases) {
        logs.clear();
        AudioSource& s = source(c.clip);
        s.Play();
        // The second Play must fail without adding another line.
        s.Play();
        EXPECT_FALSE(s.isPlaying()) << c.clip;
        auto lines = logs.lines();
        // ASSERT, because lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), 1u) << c.clip;
        EXPECT_NE(lines[0].message.find(c.fault), std::string::npos) << lines[0].message;
    }
}

}  // namespace
