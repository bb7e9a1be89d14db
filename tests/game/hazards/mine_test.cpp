// Proximity mines: what sets them off, the beep-then-blast and explode-then-blast orders,
// who takes damage and force, chains that fire once, spawn chance and explosion pitch.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/silent_backend.hpp"
#include "game/hazards/mine_explosion2.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

using engine::Vec3;
using game::hazards::MineExplosion2;

constexpr int kGround = 8;
// Default, player and enemy layers. The ground's layer 8 is left out, so the floor is not among
// the blast's targets.
constexpr int kBlastMask = (1 << 0) | (1 << 11) | (1 << 13);

// The ground box is 1 high and centred at -0.5, which puts its top at y = 0, the height the tests
// measure from. The beep is shorter than the boom so that the two stages can be told apart by
// time.
struct Mines : hazardtest::HazardKit {
    Mines() {
        audio.silentBackend()->defineClip("mine_beep", 0.1);
        audio.silentBackend()->defineClip("mine_boom", 1.0);
        box("Ground", {0, -0.5f, 0}, {60, 1, 60}, kGround);
    }

    // A mine body with its detection child (radius 2) and the marker hidden at detonation.
    MineExplosion2& mine(const std::string& name, Vec3 at, float chance = 1) {
        // Starts 0.3 above the given point, so a mine found at ground height must have been moved
        // there.
        engine::SceneObject& body = box(name, at + Vec3{0, 0.3f, 0}, {0.4f, 0.1f, 0.4f});
        body.add<engine::audio::AudioSource>();
        auto& m = body.add<MineExplosion2>();
        m.explosionFX = "mine_boom";
        m.beepFx = "mine_beep";
        m.blastMask = kBlastMask;
        m.initPosMask = 1 << kGround;
        m.randomSpawnChance = chance;
        // Created before the light, so it is child(0) and the light is child(1). Tests reach both
        // by index, so this order has to stay.
        engine::SceneObject& detect = world.create("Detection", &body);
        auto& sphere = detect.add<engine::physics::SphereCollider>();
        sphere.setRadius(2);
        sphere.setTrigger(true);
        // The same component kind serves on the child, where isRadiusCollider marks it as the
        // detector. Sounds, delay and spawn chance are set on the body's component only.
        auto& d = detect.add<MineExplosion2>();
        d.isRadiusCollider = true;
        d.blastMask = kBlastMask;
        world.create("Blink Light", &body);
        return m;
    }
    // A body on the enemy layer, without gravity so any motion is the blast's.
    engine::SceneObject& enemy(const std::string& name, Vec3 at) {
        engine::SceneObject& e = world.create(name);
        e.setLayer(13);
        e.setPosition(at);
        auto& c = e.add<engine::physics::CapsuleCollider>();
        c.setRadius(0.3f);
        c.setHeight(1.6f);
        auto& rb = e.add<engine::physics::RigidBody>();
        rb.useGravity = false;
        rb.mass = 2;
        // Listed under both receivers, so one blast that reaches this object is noted twice, as
        // "body" and as "zone".
        fw.enemyBodies.insert(name);
        fw.enemyZones.insert(name);
        return e;
    }
    float speedOf(engine::SceneObject& o) { return o.get<engine::physics::RigidBody>()->velocity().length(); }
    int count(const std::string& prefix) { return static_cast<int>(fw.with(prefix).size()); }
};

// One row of the entry test: what walks in, and whether the mine should react.
struct Intruder {
    const char* what;
    int layer;
    bool trigger;
    bool body;
    bool setsOff;
};

// Every walker carries the "Player" tag, so the rows show that the tag alone is not enough: layer,
// solid collider and rigid body must all fit. A fresh world per row keeps a spent mine from
// affecting the next case.
TEST(Mine, OnlyASolidBodyOnThePlayerLayerSetsItOff) {
    const Intruder cases[] = {
        {"player capsule with a body", 11, false, true, true},
        {"player layer without a body", 11, false, false, false},
        {"trigger on the player layer", 11, true, true, false},
        {"enemy layer with a body", 13, false, true, false},
        {"default layer with a body", 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mines k;
        auto& m = k.mine("Mine", {0, 0, 0});
        engine::SceneObject& o = k.world.create("Walker");
        o.setTag("Player");
        o.setLayer(c.layer);
        // Begins well outside the radius of 2 and moves in only after the mine has settled, so
        // that the contact is a real entry.
        o.setPosition({8, 1, 0});
        o.add<engine::physics::CapsuleCollider>().setTrigger(c.trigger);
        if (c.body) o.add<engine::physics::RigidBody>().isKinematic = true;
        k.step(2);
        o.setPosition({1, 1, 0});
        k.step(3);
        EXPECT_EQ(m.detonated, c.setsOff);
        EXPECT_EQ(m.triggered, c.setsOff);
    }
}

// The radius is set only on the child's sphere, so reading 2 on the body's component shows that it
// was taken over from there.
TEST(Mine, AlignsToTheGroundAndTakesItsRadiusFromTheSphere) {
    Mines k;
    auto& m = k.mine("Mine", {2, 0, 3});
    k.step(1);
    EXPECT_FLOAT_EQ(m.radius, 2);
    ASSERT_TRUE(m.hitInit.has_value());
    EXPECT_NEAR(m.object().position().y, 0, 1e-4);  // settled on the ground's top
    EXPECT_EQ(m.myTransform.get(), &m.object());
}

TEST(Mine, PlayerHearsTheBeepThenTakesTheBlastAfterTheDelay) {
    Mines k;
    auto& m = k.mine("Mine", {0, 0, 0});
    // 0.2 s is 12 frames at 60 fps. The checks below fall 8 frames after the entry (about 0.13 s)
    // and 17 frames after it (about 0.28 s), one on each side of the delay.
    m.damageDelay = 0.2f;
    engine::SceneObject& p = k.makePlayer({8, 1, 0});
    k.fw.players.insert("Player");
    k.step(2);
    p.setPosition({1, 1, 0});
    k.step(2);
    auto* source = m.object().get<engine::audio::AudioSource>();
    EXPECT_TRUE(m.detonated);
    EXPECT_EQ(source->clip, "mine_beep");
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(m.object().child(1)->activeSelf());
    // With the detection sphere off, later entries have nothing to touch.
    EXPECT_FALSE(m.object().child(0)->get<engine::physics::SphereCollider>()->enabled());
    EXPECT_EQ(k.count("explosion"), 0);

    k.step(6);  // 0.1 s: still beeping
    EXPECT_EQ(k.count("player"), 0);
    k.step(9);  // past 0.2 s: explosion and damage in the same step
    EXPECT_EQ(k.count("explosion"), 1);
    EXPECT_EQ(k.fw.with("player"), std::vector<std::string>{"player Player 200"});
    EXPECT_TRUE(k.logs.contains("hit object is player"));
    EXPECT_EQ(source->clip, "mine_boom");
    EXPECT_FALSE(m.object().get<engine::physics::BoxCollider>()->enabled());

    // A mine the player set off stays, spent; walking in again does nothing.
    p.setPosition({8, 1, 0});
    // Two seconds outlasts the 1 s boom, so a mine that removed itself after its sound would be
    // gone by now.
    k.step(120);
    p.setPosition({1, 1, 0});
    k.step(120);
    EXPECT_FALSE(m.object().destroyRequested());
    EXPECT_EQ(k.count("player"), 1);
}

// With radius 2, damage reaches 3 and force reaches 2. Far at 2.8 is therefore hurt but not
// pushed, Near at 1.0 gets both, and Outside at 3.3 gets neither.
TEST(Mine, DamageReachesOneAndAHalfRadiiButForceOnlyOne) {
    Mines k;
    auto& m = k.mine("Mine", {0, 0, 0});
    engine::SceneObject& far = k.enemy("Far", {2.8f, 0.8f, 0});  // 1.4 × radius
    engine::SceneObject& near = k.enemy("Near", {0, 0.8f, 1.0f});
    engine::SceneObject& hidden = k.enemy("Hidden", {-2.5f, 0.8f, 0});
    // Stands between the mine and Hidden, which at 2.5 would otherwise be within damage reach. It
    // shows that damage needs a clear line.
    k.box("Wall", {-1.3f, 1, 0}, {0.2f, 3, 3});
    k.enemy("Outside", {0, 0.8f, -3.3f});
    k.step(2);
    // An amount of 0 still sets the mine off, so the argument does not act as a threshold.
    m.ApplyDamage(0);
    k.step(30);
    EXPECT_EQ(k.fw.with("body Far"), std::vector<std::string>{"body Far 200"});
    EXPECT_EQ(k.fw.with("zone Far"), std::vector<std::string>{"zone Far 200"});
    EXPECT_EQ(k.count("body Near"), 1);
    EXPECT_EQ(k.count("body Hidden"), 0);
    EXPECT_EQ(k.count("body Outside"), 0);
    EXPECT_LT(k.speedOf(far), 1e-3f);
    EXPECT_LT(k.speedOf(hidden), 1e-3f);
    EXPECT_GT(near.get<engine::physics::RigidBody>()->velocity().y, 0);  // thrown upward
}

// Barrel answers to two receivers and only the breakable one is noted, because the first that
// returns true ends the search. Lamp is in one set only, so the others refuse it and the hanging
// receiver gets its turn.
TEST(Mine, LayerZeroTakesTheFirstReceiverOnly) {
    Mines k;
    auto& m = k.mine("Mine", {0, 0, 0});
    k.box("Barrel", {1, 0.5f, 0}, {0.5f, 1, 0.5f});
    k.box("Lamp", {0, 0.5f, 1}, {0.3f, 0.3f, 0.3f});
    k.fw.breakables.insert("Barrel");
    k.fw.explosives.insert("Barrel");
    k.fw.hanging.insert("Lamp");
    k.step(2);
    m.ApplyDamage(0);
    k.step(30);
    EXPECT_EQ(k.fw.with("breakable"), std::vector<std::string>{"breakable Barrel 200"});
    EXPECT_EQ(k.count("explosive"), 0);
    EXPECT_EQ(k.fw.with("hanging"), std::vector<std::string>{"hanging Lamp 200"});
}

// The player stops at x = -1, inside A's radius of 2 but 3.5 from B, so only A's blast can set B
// off. By B stands 4.5 from A and 2 from B, so a hit on it must come from B.
TEST(Mine, TwoMinesSetEachOtherOffOnce) {
    Mines k;
    auto& a = k.mine("Mine A", {0, 0, 0});
    auto& b = k.mine("Mine B", {2.5f, 0, 0});
    k.enemy("By B", {4.5f, 0.8f, 0});  // beyond A's reach, inside B's
    engine::SceneObject& p = k.makePlayer({-8, 1, 0});
    k.step(2);
    p.setPosition({-1, 1, 0});
    k.step(20);  // A's blast, just past its delay
    EXPECT_TRUE(b.detonated);
    // detonated without triggered marks a mine set off by another blast and not by the player's
    // entry.
    EXPECT_FALSE(b.triggered);
    EXPECT_FALSE(b.object().child(0)->get<engine::physics::SphereCollider>()->enabled());
    EXPECT_EQ(k.count("explosion"), 2);  // B exploded at once
    EXPECT_EQ(k.count("body By B"), 0);  // its blast waits for its delay
    k.step(15);
    EXPECT_EQ(k.count("body By B"), 1);
    EXPECT_EQ(k.count("explosion"), 2);  // B's blast did not set A off again
    EXPECT_TRUE(a.detonated);

    // B goes once its explosion has sounded (1 s), taking its decals and arrows along.
    EXPECT_FALSE(b.object().destroyRequested());
    // 1.5 s covers what is left of the 1 s boom. Only the chained mine goes; A, set off by the
    // player, stays in place.
    k.step(90);
    EXPECT_EQ(k.fw.with("decals"), std::vector<std::string>{"decals Mine B"});
    EXPECT_EQ(k.fw.with("arrows"), std::vector<std::string>{"arrows Mine B"});
    EXPECT_EQ(k.world.findPath("Mine B"), nullptr);
    EXPECT_NE(k.world.findPath("Mine A"), nullptr);
}

// A chained mine whose sound is shorter than its delay still deals its blast before going.
TEST(Mine, ShortSoundDoesNotCutAChainedBlast) {
    Mines k;
    k.audio.silentBackend()->defineClip("click", 0.05);
    auto& m = k.mine("Mine", {0, 0, 0});
    m.explosionFX = "click";
    // 1.2 s is 72 frames, while the click ends after 3. At frame 60 the mine must still be there
    // with its damage pending; by frame 120 it has dealt the blast and gone.
    m.damageDelay = 1.2f;
    k.enemy("Guard", {1, 0.8f, 0});
    k.step(2);
    m.ApplyDamage(0);
    k.step(60);
    EXPECT_EQ(k.count("body Guard"), 0);
    EXPECT_NE(k.world.findPath("Mine"), nullptr);
    k.step(60);
    EXPECT_EQ(k.count("body Guard"), 1);
    EXPECT_EQ(k.world.findPath("Mine"), nullptr);
}

// The chance is the share that stays: 1 keeps all 200 mines and 0.5 keeps about half.
TEST(Mine, SpawnChanceRemovesAboutThatShare) {
    for (float chance : {0.5f, 1.0f}) {
        SCOPED_TRACE(chance);
        Mines k;
        // A fixed seed makes the draws the same on each run, so the count cannot pass one time and
        // fail the next.
        k.world.random().reseed(42);
        const int n = 200;
        // Lays the mines out 20 to a row, 3 apart. The integer division picks the row: mine 47 is
        // in column 7 of row 2, at x = 21, z = 6.
        for (int i = 0; i < n; ++i)
            k.mine("Mine " + std::to_string(i), {float(i % 20) * 3, 0, float(i / 20) * 3}, chance);
        k.step(2);
        int left = 0;
        for (int i = 0; i < n; ++i) left += k.world.findPath("Mine " + std::to_string(i)) != nullptr;
        // Half of 200 is 100, and independent draws would spread by about 7, so the limits of 70
        // and 130 leave roughly four times that on either side.
        if (chance == 1.0f)
            EXPECT_EQ(left, n);
        else
            EXPECT_TRUE(left > 70 && left < 130) << left;
    }
}

TEST(Mine, ExplosionPitchFollowsTheTimeScale) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        Mines k;
        std::vector<MineExplosion2*> mines;
        // Spaced 10 apart, far past the damage reach of 3, so no mine sets off its neighbour and
        // each pitch comes from its own call.
        for (int i = 0; i < 20; ++i) mines.push_back(&k.mine("Mine " + std::to_string(i), {float(i) * 10, 0, 0}));
        k.step(2);
        k.world.time().setScale(scale);
        // Start values lie outside the possible range, so the first mine replaces both.
        float lo = 10, hi = 0;
        for (auto* m : mines) {
            m->ApplyDamage(0);
            // Read straight after the call with no frame in between, so the pitch has to be set
            // within ApplyDamage itself.
            float pitch = m->object().get<engine::audio::AudioSource>()->pitch;
            lo = std::min(lo, pitch);
            hi = std::max(hi, pitch);
        }
        // The range scales with time: 0.75 to 1 at full speed, 0.375 to 0.5 at half speed.
        EXPECT_GE(lo, 0.75f * scale);
        EXPECT_LE(hi, scale);
        EXPECT_LT(lo, hi);  // drawn, not fixed
    }
}

}  // namespace
