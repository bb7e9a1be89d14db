// The mix: where voices are heard from, how many sound at once, the headroom and the music
// layers, seen from a backend that records what it is told.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/wav_info.hpp"
#include "tests/engine/probe.hpp"

namespace {

using engine::Vec3;
using engine::audio::AudioSource;
using engine::audio::AudioSystem;
using engine::audio::Bus;
using engine::audio::VoiceId;
using engine::audio::VoiceRequest;

// Every clip lasts as long as its name says in tenths ("shot5": 0.5 s) and peaks at full scale.
struct Device final : engine::audio::AudioBackend {
    struct Sounding {
        std::string clip;
        float gain;
        engine::audio::Placement where;
    };
    std::map<VoiceId, Sounding> voices;
    Vec3 listener{};
    int mostAtOnce = 0;
    float loudest = 0;  // the largest sum of gains the device was ever left with

    double clipLength(std::string_view clip) override {
        if (clip.starts_with("bad")) throw engine::audio::ClipError("bad.wav: not a RIFF/WAVE file");
        return (clip.back() - '0') / 10.0 + (clip.starts_with("music") ? 10 : 0);
    }
    using AudioBackend::start;
    void start(VoiceId v, std::string_view clip, bool, float, float gain, double,
               const engine::audio::Placement& w) override {
        voices[v] = {std::string(clip), gain, w};
        note();
    }
    void stop(VoiceId v) override { voices.erase(v); }
    void setPitch(VoiceId, float) override {}
    void setGain(VoiceId v, float g) override {
        if (auto it = voices.find(v); it != voices.end()) it->second.gain = g;
        note();
    }
    void place(VoiceId v, const engine::audio::Placement& w) override {
        if (auto it = voices.find(v); it != voices.end()) it->second.where = w;
    }
    void setListener(float, bool) override {}
    void setListenerPose(Vec3 p, Vec3, Vec3) override { listener = p; }

    void note() {
        mostAtOnce = std::max(mostAtOnce, static_cast<int>(voices.size()));
        float sum = 0;
        for (auto& [id, s] : voices)
            if (!s.where.spatial) sum += s.gain;
        loudest = std::max(loudest, sum);
    }
    int count(const std::string& clip) const {
        int n = 0;
        for (auto& [id, s] : voices) n += s.clip == clip;
        return n;
    }
};

struct Mix : ::testing::Test {
    testkit::TestWorld t;
    engine::World& w = t.world;
    engine::LogCapture logs{w.log()};
    Device* device = new Device;
    AudioSystem audio{w, std::unique_ptr<Device>(device)};
    ~Mix() override { w.clear(); }
    void advance(double seconds) { t.frames(static_cast<int>(seconds / 0.05 + 0.5), 0.05); }
};

TEST_F(Mix, EffectsAreHeardFromWhereTheyAreAndTheListenerFollowsTheCamera) {
    auto& camera = w.create("Camera");
    camera.setTag("MainCamera");
    camera.setPosition({10, 2, 0});
    auto& guard = w.create("Guard");
    guard.setPosition({0, 0, 5});
    audio.playOn(guard, "shot5");
    audio.playAt("impact3", {1, 2, 3});
    audio.playFlat("tap9");
    advance(0.05);
    EXPECT_EQ(device->listener, (Vec3{10, 2, 0}));
    guard.setPosition({0, 0, 8});  // he runs while his shot still sounds
    advance(0.05);
    ASSERT_EQ(device->voices.size(), 3u);
    for (auto& [id, s] : device->voices) {
        if (s.clip == "shot5") {
            EXPECT_EQ(s.where.position, (Vec3{0, 0, 8}));
        }
        if (s.clip == "impact3") {
            EXPECT_EQ(s.where.position, (Vec3{1, 2, 3}));
        }
        EXPECT_EQ(s.where.spatial, s.clip != "tap9") << s.clip;
    }
    auto described = audio.describe();
    ASSERT_EQ(described["sources"].size(), 3u);
    EXPECT_EQ(described["sources"][0]["object"], "Guard");
    EXPECT_EQ(described["sources"][0]["position"], nlohmann::json::parse("[0,0,8]"));
    EXPECT_NEAR(described["sources"][0]["distance"].get<double>(), std::sqrt(168.0), 1e-4);
    EXPECT_TRUE(described["sources"][2]["position"].is_null());
    EXPECT_EQ(described["listener"]["position"], nlohmann::json::parse("[10,2,0]"));
    // Played out, they leave the books and the device.
    advance(1);
    EXPECT_EQ(audio.voiceCount(), 0u);
    EXPECT_TRUE(device->voices.empty());
    EXPECT_TRUE(audio.describe()["sources"].empty());
}

TEST_F(Mix, ABurstOfOneClipSoundsOnlyItsNewestFew) {
    VoiceId last = 0;
    for (int i = 0; i < 30; ++i) last = audio.playFlat("shot5");
    EXPECT_EQ(audio.voiceCount(), 30u);  // all still play by the clock
    EXPECT_EQ(device->count("shot5"), AudioSystem::kMaxSameClip);
    EXPECT_EQ(device->mostAtOnce, AudioSystem::kMaxSameClip);
    EXPECT_TRUE(device->voices.contains(last));
    // Another clip is not held back by them.
    audio.playFlat("tap1");
    EXPECT_EQ(device->count("tap1"), 1);
}

TEST_F(Mix, TheDeviceHoldsAtMostItsVoicesAndTheQuietestGiveWay) {
    for (int i = 0; i < 40; ++i) {
        VoiceRequest r;
        r.clip = "clip" + std::to_string(i) + "_9";
        r.volume = i < 20 ? 0.1f : 1.0f;
        r.spatial = false;
        audio.play(r);
    }
    VoiceRequest music;
    music.clip = "music9";
    music.bus = Bus::Music;
    music.loop = true;
    audio.play(music);
    EXPECT_EQ(device->voices.size(), static_cast<std::size_t>(AudioSystem::kMaxVoices));
    EXPECT_EQ(device->count("music9"), 1);
    int loud = 0;
    for (auto& [id, s] : device->voices) loud += s.clip != "music9" && std::stoi(s.clip.substr(4)) >= 20;
    EXPECT_EQ(loud, 20);
}

TEST_F(Mix, ManyVoicesTogetherAreTurnedDownToTheHeadroomAndComeBackGently) {
    for (const char* c : {"a5", "b5", "c5", "d5"}) audio.playFlat(c);
    EXPECT_FLOAT_EQ(audio.duck(), AudioSystem::kHeadroom / 4);
    EXPECT_LE(device->loudest, AudioSystem::kHeadroom + 1e-5f);
    for (auto& [id, s] : device->voices) EXPECT_FLOAT_EQ(s.gain, AudioSystem::kHeadroom / 4);
    // Three end; the last one comes back up over a quarter of a second, not at once.
    advance(0.6);
    VoiceId alone = audio.playFlat("long9");
    advance(0.05);
    EXPECT_LT(audio.duck(), 0.9f);
    advance(0.3);
    EXPECT_FLOAT_EQ(audio.duck(), AudioSystem::kHeadroom);
    // Far away, a voice weighs less: a distant battle does not turn the near one down.
    audio.stop(alone);
    audio.playFlat("near9", 0.5f);
    for (int i = 0; i < 3; ++i) audio.playAt("far" + std::to_string(i) + "_9", {0, 0, 200});
    advance(0.1);
    EXPECT_FLOAT_EQ(audio.duck(), 1.0f) << "one voice at 0.5 and three 200 m off";
}

TEST_F(Mix, OnlyTheHighestMusicLayerIsHeardAndTheOthersFadeUnderIt) {
    auto& manager = w.create("Manager");
    auto& menu = manager.add<AudioSource>();
    menu.clip = "music1";
    menu.loop = true;
    menu.bus = "music";
    menu.volume = 0.4f;  // two together stay under the headroom: only the layers move them
    menu.Play();
    advance(0.1);
    VoiceRequest calm;
    calm.clip = "music2";
    calm.loop = true;
    calm.bus = Bus::Music;
    calm.musicLayer = 1;
    calm.volume = 0.4f;
    VoiceId mission = audio.play(calm);
    advance(0.75);
    const float half = device->voices[menu.voice()].gain;
    EXPECT_GT(half, 0.12f);
    EXPECT_LT(half, 0.28f);
    advance(1);
    EXPECT_FLOAT_EQ(device->voices[menu.voice()].gain, 0);
    EXPECT_TRUE(menu.isPlaying());  // it goes on beneath, on its own clock
    audio.stop(mission);
    advance(1.6);
    EXPECT_FLOAT_EQ(device->voices[menu.voice()].gain, 0.4f);
    // Music is never placed in the world, whatever its source says.
    EXPECT_FALSE(device->voices[menu.voice()].where.spatial);
}

TEST_F(Mix, AFadeTakesItsTimeAndALoopEndsWithTheObjectItFollows) {
    VoiceRequest r;
    r.clip = "music3";
    r.loop = true;
    r.bus = Bus::Music;
    VoiceId v = audio.play(r);
    audio.fade(v, 0, 1);
    advance(0.5);
    EXPECT_NEAR(audio.fadeOf(v), 0.5f, 0.06f);
    advance(0.6);
    EXPECT_EQ(audio.fadeOf(v), 0);
    EXPECT_TRUE(audio.playing(v));

    auto& bomb = w.create("Bomb");
    r.bus = Bus::Effects;
    r.follow = engine::Ref<engine::SceneObject>(&bomb);
    VoiceId ticking = audio.play(r);
    VoiceId once = audio.playOn(bomb, "boom9");
    w.destroy(bomb);
    advance(0.1);
    EXPECT_FALSE(audio.playing(ticking));
    EXPECT_TRUE(audio.playing(once));  // a one-shot plays out where the bomb was
}

TEST_F(Mix, AClipThatCannotBePlayedIsOneLineAndSilence) {
    EXPECT_EQ(audio.playAt("bad", {}), 0u);
    EXPECT_EQ(audio.playAt("bad", {}), 0u);
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(device->voices.empty());
    EXPECT_EQ(audio.voiceCount(), 0u);
}

}  // namespace
