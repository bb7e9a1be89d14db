// Enemies: what they notice, how they hunt, and what their attacks do.

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_agent.hpp"
#include "engine/render/particles.hpp"
#include "fps/layers.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A careful player is not seen from behind, crouching halves the distance it is seen
// from, and a wall hides it. Being seen fills the guard's meter over a moment: after 3 s
// in view he hunts.
TEST(EnemySight, TheGuardNoticesOnlyWhatItCanSee) {
    // At yaw 0 the guard looks down +z and at 180 down -z, so the sign of the player's z decides
    // whether it stands before or behind him.
    struct Case {
        const char* name;
        Vec3 player;
        float guardYaw;
        bool crouch, wall, noticed;
    };
    // The rows bracket the sight distance: 8 is seen standing but not crouching, 5 is seen even
    // crouching, and 13 is not seen at all. With crouching halving it, the standing distance lies
    // roughly between 10 and 13. The player beside the guard is about 84 degrees off his facing.
    const std::vector<Case> cases = {
        {"in front", {0, 0, 8}, 0, false, false, true},
        {"behind, close", {0, 0, -3}, 0, false, false, false},
        {"beside, outside the cone", {5, 0, 0.5f}, 0, false, false, false},
        {"in front, too far", {0, 0, 13}, 0, false, false, false},
        {"in front, crouching at 8", {0, 0, 8}, 0, true, false, false},
        {"in front, crouching at 5", {0, 0, 5}, 0, true, false, true},
        {"behind a wall", {0, 0, 8}, 0, false, true, false},
        {"turned towards", {0, 0, -8}, 180, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        if (c.wall) k.box("Wall", {0, 1.5f, 4}, {4, 3, 0.5f});
        EnemyParts e = k.enemy("Guard", {0, 0, 0}, c.guardYaw);
        PlayerParts p = k.player(c.player, 180);
        // The key is never released, so the crouch lasts through all 150 frames.
        if (c.crouch) k.world.input().setKey("c", true);
        k.frames(150);
        EXPECT_EQ(p.pc->crouching, c.crouch);
        EXPECT_EQ(e.ai->huntPlayer, c.noticed);
        EXPECT_STREQ(fps::enemyStateName(e.ai->current()), c.noticed ? "Hunt" : "Idle");
    }
}

// The 12 m wall spans x from -6 to 6 between the two, so the straight way is shut and the hunter
// has to pass one of its ends.
TEST(EnemyHunt, AHunterWalksRoundAWallAndStopsToShootWithinItsRange) {
    Kit k;
    k.floor();
    k.box("Wall", {0, 1.5f, 0}, {12, 3, 0.5f});
    EnemyParts e = k.enemy("Hunter", {0, 0, -10});
    PlayerParts p = k.player({0, 0, 10}, 180);
    // The stopping distance is shorter than the attack's reach of 8, so the first shot may come
    // while the hunter is still walking. The test therefore checks 8 at the first shot and 6 only
    // after the halt.
    e.ai->shootingRange = 6;
    e.ai->runSpeed = 5;
    // With full accuracy the damage can be counted exactly: two shots of 5 must take 10 hit
    // points.
    e.attack->accuracy = 1;
    e.attack->damage = 5;
    e.attack->attackRange = 8;
    e.ai->huntPlayer = true;
    k.frames(2);
    EXPECT_STREQ(fps::enemyStateName(e.ai->current()), "Hunt");
    EXPECT_EQ(e.agent->speed, 5);
    float widest = 0;
    ASSERT_TRUE(k.until(
        [&] {
            // The condition runs before each frame, so it also serves to record how far sideways
            // the path went.
            widest = std::max(widest, std::fabs(e.root->position().x));
            return e.attack->shotsFired > 0;
        },
        600))
        << "reaches a place to shoot from";
    EXPECT_EQ(engine::render::Particles::of(k.world).stats().tracers, 1) << "the shot is seen to fly";
    EXPECT_LE(distance(e.root->position(), p.root->position()), 8.01f);
    // The wall is 0.5 thick and centred on z = 0, so its far face is at 0.25.
    EXPECT_GT(e.root->position().z, 0.25f) << "past the wall";
    EXPECT_GT(widest, 6.0f) << "by way of its end";
    // The stop is ordered before the body is at rest, so the standing place is taken only after a
    // further second of frames.
    ASSERT_TRUE(k.until([&] { return e.agent->isStopped; }, 300));
    k.frames(50);  // slowing to a halt
    const Vec3 standing = e.root->position();
    EXPECT_LE(distance(standing, p.root->position()), 6.01f);
    const float before = p.pc->hitPoints;
    k.frames(100);  // 2 s: two more shots at one a second
    EXPECT_TRUE(near(e.root->position(), standing, 0.01f)) << "holds its ground while shooting";
    EXPECT_FLOAT_EQ(p.pc->hitPoints, before - 10);
    EXPECT_EQ(p.pc->lastAttacker.get(), e.root);
    EXPECT_FALSE(p.pc->lastHitMelee);
}

TEST(EnemyHunt, AtArmsLengthTheAttackIsAStrikeAndHuntersStopWhenThePlayerDies) {
    Kit k;
    k.floor();
    EnemyParts e = k.enemy("Brute", {0, 0, 0});
    PlayerParts p = k.player({0, 0, 1.2f}, 180);
    e.ai->huntPlayer = true;
    e.attack->meleeDamage = 30;
    // Six seconds leave room for more than four strikes, so the exact count below also shows that
    // the attack ends with the player's death. Strikes are counted in shotsFired just as shots
    // are.
    k.frames(300);
    EXPECT_TRUE(p.pc->dead) << "four strikes of 30";
    EXPECT_TRUE(p.pc->lastHitMelee);
    EXPECT_EQ(e.attack->shotsFired, 4);
    EXPECT_EQ(engine::render::Particles::of(k.world).stats().tracers, 0) << "a strike flies nowhere";
    EXPECT_STREQ(fps::enemyStateName(e.ai->current()), "Idle");
}

TEST(EnemyPatrol, AGuardWalksItsRoundAndWaitsAtEachPoint) {
    // No player is built here, so nothing can draw the guard off his round.
    Kit k;
    k.floor();
    SceneObject& a = k.world.create("A");
    a.setPosition({5, 0, 0});
    SceneObject& b = k.world.create("B");
    b.setPosition({5, 0, 8});
    EnemyParts e = k.enemy("Walker", {0, 0, 0});
    e.ai->patrolPoints = {a.ref(), b.ref()};
    e.ai->patrolWait = 1;
    k.frames(2);
    EXPECT_STREQ(fps::enemyStateName(e.ai->current()), "Patrol");
    EXPECT_EQ(e.agent->speed, e.ai->walkSpeed);
    // Each wait begins where the last one ended, so the three pass only if the guard reaches A,
    // then B, then A again. A guard who stayed at A would run out the second limit.
    ASSERT_TRUE(k.until([&] { return distance(e.root->position(), a.position()) < 0.35f; }, 500));
    ASSERT_TRUE(k.until([&] { return distance(e.root->position(), b.position()) < 0.35f; }, 800));
    ASSERT_TRUE(k.until([&] { return distance(e.root->position(), a.position()) < 0.35f; }, 800)) << "and back";
}

// The player the guards find is the first live one in scene order, whatever the players'
// book holds: one gone inactive or being destroyed is passed over, and of two the first.
TEST(Finding, ThePlayerFoundIsTheFirstLiveOneInSceneOrder) {
    struct Case {
        const char* name;
        int players;
        bool firstInactive, firstDestroyed, firstUnderInactiveParent, secondInactive;
        int found;  // index of the expected player; -1 none
    };
    const std::vector<Case> cases = {
        {"one player", 1, false, false, false, false, 0},
        {"one player, inactive", 1, true, false, false, false, -1},
        {"one player, being destroyed", 1, false, true, false, false, -1},
        {"one player under an inactive parent", 1, false, false, true, false, -1},
        {"two players: the first", 2, false, false, false, false, 0},
        {"two players, the first inactive", 2, true, false, false, false, 1},
        {"two players, the first being destroyed", 2, false, true, false, false, 1},
        {"two players, both inactive", 2, true, false, false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        std::vector<PlayerParts> players;
        // Only the parent is switched off in this case, so the search has to heed the state of the
        // objects above the player and not just the player's own.
        SceneObject* holder = c.firstUnderInactiveParent ? &k.world.create("Holder") : nullptr;
        for (int i = 0; i < c.players; ++i) players.push_back(k.player({static_cast<float>(4 * i), 0, -20}));
        k.frames();
        // Asked before anything changes, so a remembered answer would show below.
        ASSERT_EQ(fps::findPlayer(k.world), players[0].pc);
        if (holder) {
            players[0].root->setParent(holder, true);
            holder->setActive(false);
        }
        if (c.firstInactive) players[0].root->setActive(false);
        // No frame runs between this call and the first check, so a player must be passed over
        // from the moment its destruction is asked for.
        if (c.firstDestroyed) k.world.destroy(*players[0].root);
        if (c.secondInactive) players[1].root->setActive(false);
        fps::PlayerController* want = c.found < 0 ? nullptr : players[static_cast<std::size_t>(c.found)].pc;
        EXPECT_EQ(fps::findPlayer(k.world), want);
        EXPECT_EQ(fps::findPlayer(k.world), fps::findPlayers(k.world).empty() ? nullptr : fps::findPlayers(k.world)[0])
            << "the same as the scene walk";
        // A frame lets the destruction go through, and the answer must be the same afterwards.
        k.frames();
        if (c.firstDestroyed) {
            EXPECT_EQ(fps::findPlayer(k.world), want) << "after the destruction";
        }
    }
}

TEST(Finding, OnlyLiveInstancesAreFoundAndTheMissionsOperationsReachThem) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, -20});
    EnemyParts a = k.enemy("A", {0, 0, 0});
    EnemyParts b = k.enemy("B", {4, 0, 0});
    EnemyParts c = k.enemy("C", {8, 0, 0});
    // C stays in the world but inactive, so the searches and the order to hunt must count two
    // enemies, not three.
    c.root->setActive(false);
    k.frames();
    EXPECT_EQ(fps::findPlayers(k.world), std::vector<fps::PlayerController*>{p.pc});
    EXPECT_EQ(fps::findEnemyAIs(k.world).size(), 2u);
    EXPECT_EQ(fps::huntPlayerWithAllEnemies(k.world), 2);
    EXPECT_TRUE(a.ai->huntPlayer && b.ai->huntPlayer && !c.ai->huntPlayer);

    // This is handed the object itself instead of searching for it, so it reaches the inactive C.
    // The four numbers differ, so a value landing in the wrong field would show.
    fps::armEnemy(*c.root, true, 3, 4, 10, 20);
    EXPECT_TRUE(c.ai->huntPlayer);
    EXPECT_EQ(c.ai->shootingRange, 3);
    EXPECT_EQ(c.ai->runSpeed, 4);
    EXPECT_EQ(c.attack->attackRange, 10);
    EXPECT_EQ(c.body->hitPoints, 20);

    // With B being destroyed and C inactive, A is the one body left to find, and its death leaves
    // the one hook expected below.
    k.world.destroy(*b.root);
    EXPECT_EQ(fps::findEnemyBodies(k.world), std::vector<fps::EnemyBodyReceiver*>{a.body});
    fps::killAllEnemies(k.world);
    EXPECT_EQ(k.hooks(), std::vector<std::string>{"EnemyDead"}) << "only the live one";
}

}  // namespace
