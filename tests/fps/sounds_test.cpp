// The framework's sounds: each heard from where it happens, and what a surface sounds like.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/silent_backend.hpp"
#include "fps/layers.hpp"
#include "fps/sounds.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;

namespace {

// The shipped clips' lengths, and a note of every voice started with where it was.
struct Heard final : engine::audio::AudioBackend {
    // One entry for each voice started, in order. Entries are not removed when a voice stops, so
    // counts grow over the whole test.
    struct Start {
        std::string clip;
        engine::audio::Placement where;
    };
    // Answers only the length and info questions, from the clips in the content folder. Starts do
    // not reach it; they are noted in the list below.
    engine::audio::SilentBackend files{std::filesystem::path(SS_CONTENT_DIR) / "sounds"};
    std::vector<Start> starts;

    double clipLength(std::string_view clip) override { return files.clipLength(clip); }
    engine::audio::ClipInfo clipInfo(std::string_view clip) override { return files.clipInfo(clip); }
    using AudioBackend::start;
    void start(engine::audio::VoiceId, std::string_view clip, bool, float, float, double,
               const engine::audio::Placement& where) override {
        // The name is copied because the view is only good for the length of this call, while the
        // entry is read frames later.
        starts.push_back({std::string(clip), where});
    }
    void stop(engine::audio::VoiceId) override {}
    void setPitch(engine::audio::VoiceId, float) override {}
    void setListener(float, bool) override {}

    int count(const std::string& clip) const {
        return static_cast<int>(
            std::count_if(starts.begin(), starts.end(), [&](const Start& s) { return s.clip == clip; }));
    }
    // Searches from the newest start backwards and gives null for a clip that never started, so
    // check count first. The pointer goes into the vector: use it before another frame runs, since
    // a new start may move the entries.
    const Start* last(const std::string& clip) const {
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            if (it->clip == clip) return &*it;
        return nullptr;
    }
};

struct Sounds : ::testing::Test {
    Kit k;
    // Owned by the audio system from the next line on; this pointer only lets the tests read the
    // notes. It must stay declared before audio, because members are initialised in order.
    Heard* heard = new Heard;
    engine::audio::AudioSystem audio{k.world, std::unique_ptr<Heard>(heard)};
    PlayerParts p;
    void SetUp() override {
        k.floor();
        p = k.player({0, 0, 0});
        k.frames();
    }
    // Runs before any member is destroyed, so the scene's objects go while the audio system still
    // exists.
    ~Sounds() override { k.world.clear(); }
};

TEST_F(Sounds, AShotIsHeardFromTheGunItsHitFromWhereItLands) {
    p.gun->shotSound = "shot_sniper";
    EnemyParts e = k.enemy("Guard", {0, 0, 15}, 180);
    k.frames();
    p.pc->lookAt(fps::PlayerController::aimPoint(*e.root));
    p.pc->intent.shots = 1;
    k.frames();
    ASSERT_EQ(heard->count("shot_sniper"), 1);
    EXPECT_TRUE(near(heard->last("shot_sniper")->where.position, p.gun->object().position(), 0.01f));
    ASSERT_EQ(heard->count("impact_body"), 1);
    const Vec3 hit = heard->last("impact_body")->where.position;
    // The guard stands at z = 15, so the hit is expected 0.4 m nearer the player, on the front of
    // him.
    EXPECT_NEAR(hit.z, 14.6f, 0.05f) << "on the guard's capsule, not at the player";
    EXPECT_EQ(heard->count("shell_drop"), 1);
    // Hurt, he hunts: his shout and then his shot come from him.
    ASSERT_TRUE(k.until([&] { return e.attack->shotsFired > 0; }));
    ASSERT_EQ(heard->count("guard_alert"), 1);
    ASSERT_EQ(heard->count("gunshot"), 1);
    EXPECT_TRUE(near(heard->last("gunshot")->where.position, e.root->position() + Vec3{0, 1.5f, 0}, 0.01f))
        << "from his gun, not his feet";
    EXPECT_TRUE(heard->last("gunshot")->where.spatial);
    // And his death where he fell.
    e.body->DieNow();
    // No frame runs after DieNow, so the cry has to start within that call.
    ASSERT_EQ(heard->count("guard_death"), 1);
    EXPECT_NEAR(heard->last("guard_death")->where.position.z, e.root->position().z, 0.01f);
}

TEST_F(Sounds, SurfacesSoundLikeWhatTheyAre) {
    struct Case {
        const char* name;
        const char* parent;
        fps::Surface surface;
    };
    for (const Case& c :
         {Case{"Wall North", nullptr, fps::Surface::Concrete}, Case{"Crate 3", nullptr, fps::Surface::Wood},
          Case{"Panel", "Lift Shaft Back", fps::Surface::Metal}, Case{"Mine 2", nullptr, fps::Surface::Metal},
          Case{"Steel door", nullptr, fps::Surface::Metal}}) {
        SceneObject* parent = c.parent ? &k.world.create(c.parent) : nullptr;
        // The object gets nothing but a name and perhaps a parent, so the surface must come from
        // those. "Panel" is the case that leans on its parent, the lift shaft.
        SceneObject& o = k.world.create(c.name, parent);
        EXPECT_EQ(fps::surfaceOf(o), c.surface) << c.name;
    }
    EnemyParts e = k.enemy("Guard", {5, 0, 5});
    EXPECT_EQ(fps::surfaceOf(*e.head), fps::Surface::Body);
    EXPECT_EQ(fps::impactClip(fps::Surface::Wood), "impact_wood");
    EXPECT_EQ(fps::stepClip(fps::Surface::Metal), "step_metal");
    // A body has no footstep of its own and falls back to concrete.
    EXPECT_EQ(fps::stepClip(fps::Surface::Body), "step_concrete");

    // A crate hit by a shot answers as wood.
    k.box("Crate 1", {0, 0.5f, 6}, {1, 1, 1});
    k.frames();
    p.pc->lookAt({0, 0.5f, 6});
    p.pc->intent.shots = 1;
    k.frames();
    EXPECT_EQ(heard->count("impact_wood"), 1);
}

TEST_F(Sounds, AnEmptyGunClicksAtAPaceAndReloadsOnce) {
    p.gun->magazine = 2;
    p.gun->ammo = 2;
    // Longer than the second the trigger is held, so the reload cannot finish and allow a third
    // shot.
    p.gun->reloadTime = 2;
    k.world.input().setKey("mouse0", true);
    k.frames(50);  // a second with the trigger held
    k.world.input().setKey("mouse0", false);
    EXPECT_EQ(p.gun->shotsFired, 2);
    EXPECT_EQ(heard->count("reload"), 1);
    const int clicks = heard->count("empty_click");
    EXPECT_GE(clicks, 2);
    EXPECT_LE(clicks, 4) << "a held trigger does not click every frame";
}

TEST_F(Sounds, FootstepsFallEachStrideAndNotStandingStill) {
    k.frames(50);
    EXPECT_EQ(heard->count("step_concrete"), 0);
    k.world.input().setKey("w", true);
    // That is 8 m, so five or six steps mean one about every 1.3 to 1.6 m.
    k.frames(100);  // 2 s at 4 m/s
    k.world.input().setKey("w", false);
    const int steps = heard->count("step_concrete");
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 6);
    EXPECT_TRUE(heard->last("step_concrete")->where.spatial);
    // Crouched, the player moves without a sound.
    k.world.input().setKey("c", true);
    k.world.input().setKey("w", true);
    k.frames(100);
    // The count still includes the upright walk, so silence means it has not changed.
    EXPECT_EQ(heard->count("step_concrete"), steps);
}

}  // namespace
