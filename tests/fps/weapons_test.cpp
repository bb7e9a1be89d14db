// The weapon list and its slots, the guns' rate, magazine and reload, and what shots do.

#include "engine/render/scene_kinds.hpp"
#include "fps/layers.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Drives the player's weapons frame by frame in a small world and checks what comes of it. SetUp
// lays a floor, puts the player at the origin and runs the world, so the parts in p are live when
// a test starts. Shots are asked for in two ways: hold() presses the mouse button through the
// input, while the tests about hits aim with lookAt and put a number in intent.shots. Either way
// nothing happens until k.frames() runs.
struct Weapons : ::testing::Test {
    Kit k;
    PlayerParts p;
    void SetUp() override {
        k.floor();
        p = k.player({0, 0, 0});
        k.frames();
    }
    // Holds the trigger for that many frames; the shots fired.
    int hold(int frames) {
        // Counts by difference, so earlier shots don't matter. No frame runs between the release
        // at the end and the next hold(), so back-to-back calls keep the trigger down across all
        // their frames.
        const int before = p.gun->shotsFired;
        k.world.input().setKey("mouse0", true);
        k.frames(frames);
        k.world.input().setKey("mouse0", false);
        return p.gun->shotsFired - before;
    }
};

TEST_F(Weapons, OnlyAnOwnedWeaponIsDrawnAndDrawingOnePutsTheOtherAway) {
    fps::WeaponList& list = *p.weapons;
    EXPECT_EQ(list.currentSlot, 20);
    EXPECT_FALSE(list.switchTo(21)) << "not owned";
    EXPECT_FALSE(list.switchTo(99)) << "no such slot";
    EXPECT_EQ(list.currentSlot, 20);
    EXPECT_TRUE(p.gun->object().activeSelf());

    EXPECT_TRUE(fps::handOverWeapon(*p.root, fps::kTorchSlot)) << "found below the player object";
    EXPECT_TRUE(p.torch->owned);
    EXPECT_EQ(list.currentSlot, 14);
    EXPECT_FALSE(p.gun->object().activeSelf());
    EXPECT_TRUE(p.torchLight->activeSelf()) << "the torch shines while drawn";
    EXPECT_EQ(p.pc->currentGun(), nullptr);

    EXPECT_EQ(list.nextOwnedSlot(), 20) << "wraps to the lowest owned slot";
    p.spare->owned = true;
    EXPECT_TRUE(list.switchTo(20));
    EXPECT_FALSE(p.torchLight->activeSelf());
    EXPECT_EQ(list.nextOwnedSlot(), 21);
    k.world.input().setKey("q", true);
    // The key stays down for all three frames, so a step per frame would carry the list past slot
    // 21.
    k.frames(3);
    EXPECT_EQ(list.currentSlot, 21) << "one press, one step";
}

TEST_F(Weapons, TheFireRateTheMagazineAndTheReloadPaceTheShots) {
    // A frame is 0.02 s here, so 5 shots per second is one in 10 frames. Counted from the first
    // hold, shots fall on frames 1, 11, 21 and 31, and the last of them empties the magazine of 4.
    p.gun->applyStats({10, 5, 4, 0.5f});
    EXPECT_EQ(p.gun->ammo, 4);
    // Looking at the sky: nothing is hit, shots are still counted.
    p.pc->lookAt(p.pc->eyePosition() + Vec3{0, 1, 0});
    EXPECT_EQ(hold(1), 1);
    EXPECT_EQ(hold(9), 0) << "5 per second: the next one 0.2 s after";
    EXPECT_EQ(hold(1), 1);
    EXPECT_EQ(hold(20), 2) << "the magazine runs dry at 4";
    EXPECT_TRUE(p.gun->reloading);
    EXPECT_EQ(hold(10), 0) << "reloading for 0.5 s";
    // The reload's 0.5 s is 25 frames: 10 passed in the hold before, so it ends about 15 frames
    // into this one, and the few left are too short for a second shot.
    EXPECT_EQ(hold(20), 1);
    EXPECT_FALSE(p.gun->reloading);
    EXPECT_EQ(p.gun->ammo, 3);
    k.world.input().setKey("r", true);
    k.frames(30);
    EXPECT_EQ(p.gun->ammo, 4) << "a reload by hand";
}

TEST_F(Weapons, TheScopeNarrowsTheViewOnlyWhileAGunIsAimed) {
    auto* cam = p.eye->get<engine::render::Camera>();
    p.pc->intent.aim = true;
    k.frames();
    EXPECT_TRUE(p.pc->aiming);
    EXPECT_EQ(cam->fieldOfView, p.gun->zoomFieldOfView);
    // intent.aim stays true across the change of weapon, so it is the missing gun that ends the
    // aiming and puts the view back to 60.
    fps::handOverWeapon(*p.root, fps::kTorchSlot);
    k.frames();
    EXPECT_FALSE(p.pc->aiming) << "a torch has no scope";
    EXPECT_EQ(cam->fieldOfView, 60);
}

TEST_F(Weapons, LookAtTurnsTheLineOfFireOntoThePoint) {
    for (Vec3 target : {Vec3{0, 1.6f, 10}, Vec3{10, 0, 0}, Vec3{-3, 5, -4}, Vec3{0.5f, -1, -8}}) {
        p.pc->lookAt(target);
        EXPECT_TRUE(near(p.pc->aimDirection(), (target - p.pc->eyePosition()).normalized(), 1e-4f));
    }
}

// Where a shot lands decides what it does.
TEST_F(Weapons, AShotDamagesWhatItHitsAndMarksScenery) {
    fps::ObjectPool& pool = k.pool();
    EnemyParts e = k.enemy("Guard", {0, 0, 15}, 0);
    // The wall spans z from -3 to 3 and the crate lies behind the player, so neither stands in the
    // way of the guard at z = 15.
    SceneObject& wall = k.box("Wall", {8, 1.5f, 0}, {1, 3, 6});
    SceneObject& crate = k.box("Crate", {0, 0.5f, -6}, {1, 1, 1});
    crate.add<fps::BreakableProp>().hitPoints = 50;
    k.frames();

    p.pc->lookAt(fps::PlayerController::aimPoint(*e.root));
    p.pc->intent.shots = 1;
    k.frames();
    EXPECT_EQ(e.body->hitPoints, 65) << "35 to the body";
    EXPECT_TRUE(e.ai->huntPlayer) << "a shot enemy hunts";
    EXPECT_TRUE(k.hooks().empty());

    p.pc->lookAt(e.head->position());
    p.pc->intent.shots = 1;
    k.frames(20);
    EXPECT_TRUE(e.body->dead) << "35 x 4 to the head";
    EXPECT_EQ(k.hooks(), std::vector<std::string>{"EnemyDead"});
    EXPECT_TRUE(e.root->getAllInChildren<fps::BulletHole>(true).empty()) << "holes are for scenery";
    EXPECT_EQ(pool.object().childCount(), 1) << "the first spark, back in the pool, was the second one";

    p.pc->lookAt({8, 1.5f, 0});
    p.pc->intent.shots = 1;
    k.frames(20);
    // The hole is expected at x = 7.49, not 7.5, as decals are set 0.01 off the surface along its
    // normal.
    auto holes = wall.getAllInChildren<fps::BulletHole>(true);
    ASSERT_EQ(holes.size(), 1u) << "the hole sticks to the wall";
    // The face at x = 7.5, met 1.506 m up on the way down to the wall's middle.
    EXPECT_TRUE(near(holes[0]->object().position(), {7.49f, 1.6f - 0.1f * 7.5f / 8, 0}, 0.002f));

    p.pc->lookAt({0, 0.5f, -6});
    // Two shots of 35 are needed for 50 hit points: the first leaves 15, the second breaks the
    // crate.
    p.pc->intent.shots = 2;
    k.frames(20);
    EXPECT_TRUE(crate.get<fps::BreakableProp>()->broken);
    EXPECT_TRUE(crate.getAllInChildren<fps::BulletHole>(true).empty()) << "a broken prop's holes go back to the pool";
    EXPECT_EQ(p.effects->impacts, 5);
}

TEST_F(Weapons, TheOldestBulletHoleMovesOnceThePoolsLimitIsReached) {
    fps::ObjectPool& pool = k.pool();
    pool.maxDecals = 3;
    SceneObject& wall = k.box("Wall", {0, 1.5f, 5}, {10, 3, 1});
    std::vector<SceneObject*> placed;
    // With a limit of 3, decals 0 to 2 are new objects, decal 3 takes over object 0 and decal 4
    // object 1, which leaves holes at x = 2, 3 and 4.
    for (int i = 0; i < 5; ++i) placed.push_back(pool.placeDecal(wall, {float(i), 1, 4.5f}, {0, 0, -1}));
    EXPECT_EQ(wall.getAllInChildren<fps::BulletHole>(true).size(), 3u);
    EXPECT_EQ(placed[3], placed[0]);
    EXPECT_EQ(placed[4], placed[1]);
    EXPECT_TRUE(near(placed[3]->position(), {3, 1, 4.49f}, 1e-4f));
    fps::returnDecals(wall);
    EXPECT_TRUE(wall.getAllInChildren<fps::BulletHole>(true).empty());
    EXPECT_EQ(pool.freeCount(), 3);
    EXPECT_NE(pool.placeDecal(wall, {0, 1, 4.5f}, {0, 0, -1}), nullptr);
    EXPECT_EQ(pool.freeCount(), 2) << "taken again from the pool";
}

TEST_F(Weapons, AShotPushesALooseBody) {
    SceneObject& box = k.box("Loose", {0, 0.5f, 5}, {1, 1, 1});
    auto& rb = box.add<engine::physics::RigidBody>();
    rb.setMass(1);
    // Lets the body settle first, so that position() gives the spot where the shot will find it.
    k.frames(10);
    p.pc->lookAt(box.position());
    p.pc->intent.shots = 1;
    k.frames(5);
    EXPECT_GT(rb.velocity().z, 1);
}

}  // namespace
