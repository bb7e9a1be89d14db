// The guards' senses: the awareness meter, hearing by gun class and through walls, bodies
// and comrades hit, alerts passed on, the way back to the post, bad patrol routes, the
// takedown, and the look budget.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.hpp"
#include "engine/nav/nav_agent.hpp"
#include "fps/layers.hpp"
#include "fps/senses.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;

namespace {

const char* state(const EnemyParts& e) { return fps::enemyStateName(e.ai->current()); }

// Frames until the guard hunts; -1 when he doesn't within the limit.
int framesToHunt(Kit& k, const EnemyParts& e, int limit) {
    for (int n = 0; n <= limit; ++n) {
        if (e.ai->current() == fps::EnemyState::Hunt) return n;
        k.frames();
    }
    return -1;
}

// The meter fills over time, faster close up, slower through half cover, in shade and for
// a tuned mission's slow reaction; at the edge of a shorter tuned sight range the player
// is not seen at all.
TEST(Awareness, ASeenPlayerFillsTheMeterOverTimeFasterWhenClose) {
    struct Case {
        const char* name;
        float distance;
        bool lowWall, shade;
        float tunedRange, tunedReaction;  // 0: no tuning on the mission
        int fewest, most;                 // frames of 0.02 s until the hunt; -1: never in 5 s
    };
    const std::vector<Case> cases = {
        {"close", 2, false, false, 0, 0, 10, 25},
        {"middle", 6, false, false, 0, 0, 25, 60},
        {"far", 11, false, false, 0, 0, 70, 120},
        {"far behind a low wall: only his head shows", 11, true, false, 0, 0, 150, 240},
        {"middle in shade", 6, false, true, 0, 0, 50, 110},
        {"middle, a forgiving mission", 6, false, false, 12, 2, 55, 110},
        {"beyond a short-sighted mission's range", 9, false, false, 8, 1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        SceneObject& mission = k.world.create("Mission 1");
        if (c.tunedRange > 0) {
            auto& t = mission.add<fps::StealthTuning>();
            t.sightRange = c.tunedRange;
            t.reactionTime = c.tunedReaction;
        }
        EnemyParts e = k.enemy("Guard", {0, 0, 0});
        e.root->setParent(&mission, true);
        e.ai->senseInterval = 0.02f;  // every frame, so the count is exact
        if (c.lowWall) k.box("Low Wall", {0, 0.6f, c.distance - 1}, {3, 1.2f, 0.3f});
        if (c.shade) {
            auto& s = k.world.create("Shadow").add<fps::Shade>();
            s.object().setPosition({0, 1, c.distance});
            s.size = {4, 3, 4};
            s.visibility = 0.6f;
        }
        k.player({0, 0, c.distance}, 180);
        const int n = framesToHunt(k, e, 250);
        if (c.fewest < 0) {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(e.ai->awareness, 0);
            EXPECT_STREQ(state(e), "Idle");
            continue;
        }
        EXPECT_GE(n, c.fewest) << "not an instant alarm";
        EXPECT_LE(n, c.most);
        EXPECT_EQ(e.ai->awareness, 1);
    }
}

TEST(Awareness, AGlimpseMakesHimSuspiciousAndFadesOnceThePlayerIsGone) {
    Kit k;
    k.floor();
    EnemyParts e = k.enemy("Guard", {0, 0, 0});
    PlayerParts p = k.player({0, 0, 10}, 180);
    k.frames(20);
    EXPECT_STREQ(state(e), "Suspicious");
    const float glimpsed = e.ai->awareness;
    EXPECT_GT(glimpsed, 0.1f);
    EXPECT_LT(glimpsed, 1.0f);
    p.pc->teleport({0, 0, -30}, 0);  // out of sight, behind him
    k.frames(50);
    EXPECT_LT(e.ai->awareness, glimpsed) << "the meter drains out of sight";
    EXPECT_FALSE(e.ai->huntPlayer);
    ASSERT_TRUE(k.until([&] { return e.ai->awareness == 0; }, 400));
}

// Each gun class is heard from its own distance; a wall between cuts it down.
TEST(Hearing, AShotIsHeardByItsClassAndDampedByAWall) {
    struct Case {
        const char* clip;
        bool wall;
        bool alerted;
    };
    // The guard stands 12 m behind the shooter, facing away.
    const std::vector<Case> cases = {
        {"shot_suppressed", false, false}, {"shot_sniper", false, false}, {"shot_pistol", false, true},
        {"shot_smg", false, true},         {"shot_rifle", false, true},   {"shot_shotgun", false, true},
        {"shot_pistol", true, false},      {"shot_rifle", true, false},   {"shot_shotgun", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + (c.wall ? " through a wall" : ""));
        Kit k;
        k.floor();
        if (c.wall) k.box("Wall", {0, 1.5f, -6}, {10, 3, 0.5f});
        EnemyParts e = k.enemy("Guard", {0, 0, -12}, 180);
        PlayerParts p = k.player({0, 0, 0}, 0);
        p.gun->shotSound = c.clip;
        k.frames(5);
        p.pc->intent.shots = 1;
        k.frames(5);
        ASSERT_EQ(p.gun->shotsFired, 1);
        EXPECT_EQ(e.ai->huntPlayer, c.alerted);
        if (c.alerted) {
            k.frames(3);
            EXPECT_STREQ(state(e), "Hunt");
            EXPECT_TRUE(near(e.ai->lastKnown(), p.root->position(), 0.01f)) << "he knows where the shot came from";
        }
    }
}

// A full pace is heard close by, a crouching walk is not; a bullet striking beside a guard
// turns him towards it.
TEST(Hearing, FootstepsAndImpactsMakeAGuardSuspicious) {
    struct Case {
        const char* name;
        bool crouch;
        Vec3 walkTo;
        bool shootWall;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"running past behind him", false, {3, 0, -1}, false, "Suspicious"},
        {"crouching past behind him", true, {3, 0, -1}, false, "Idle"},
        {"running off the other way", false, {-14, 0, -12}, false, "Idle"},
        {"a bullet into the wall beside him", false, {}, true, "Suspicious"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        SceneObject& wall = k.box("Wall", {2, 1.5f, 3}, {0.5f, 3, 4});
        EnemyParts e = k.enemy("Guard", {0, 0, 2}, 0);  // facing away from the player
        PlayerParts p = k.player({-3, 0, -3}, 0);
        p.gun->shotSound = "shot_suppressed";
        if (c.crouch) k.world.input().setKey("c", true);
        k.frames(3);
        if (c.shootWall) {
            p.pc->lookAt(wall.position());
            p.pc->intent.shots = 1;
        } else {
            ASSERT_TRUE(p.pc->walkTo(c.walkTo));
        }
        bool suspicious = false;
        for (int i = 0; i < 300; ++i) {
            k.frames();
            suspicious = suspicious || e.ai->current() == fps::EnemyState::Suspicious;
        }
        EXPECT_STREQ(suspicious ? "Suspicious" : state(e), c.expected);
        EXPECT_FALSE(e.ai->current() == fps::EnemyState::Hunt && !suspicious);
    }
}

// A guard who sees a body, or a comrade shot, hunts; behind him or behind a wall he does not.
TEST(Bodies, AGuardWhoSeesABodyOrAComradeShotIsAlerted) {
    struct Case {
        const char* name;
        float witnessYaw;
        bool wall;
        bool shot;  // killed by the player's shot in view (else found dead later)
        bool alerted;
    };
    const std::vector<Case> cases = {
        {"a body in view", 0, false, false, true},
        {"a body behind him", 180, false, false, false},
        {"a body behind a wall", 0, true, false, false},
        {"a comrade shot in view", 0, false, true, true},
        {"a comrade shot behind him", 180, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        if (c.wall) k.box("Wall", {0, 1.5f, 4}, {6, 3, 0.5f});
        EnemyParts witness = k.enemy("Witness", {0, 0, 0}, c.witnessYaw);
        EnemyParts victim = k.enemy("Victim", {0, 0, 8}, 180);
        // The player far off to the side, out of everyone's sight, with a quiet gun.
        PlayerParts p = k.player({-40, 0, 8}, 90);
        p.gun->shotSound = "shot_suppressed";
        p.gun->damage = 500;
        k.frames(3);
        if (c.shot) {
            p.pc->lookAt(victim.root->position() + Vec3{0, 1, 0});
            p.pc->intent.shots = 1;
            k.frames(2);
        } else {
            victim.body->DieNow();
        }
        ASSERT_TRUE(victim.body->dead);
        k.frames(30);
        EXPECT_EQ(witness.ai->huntPlayer, c.alerted);
        EXPECT_STREQ(state(witness), c.alerted ? "Hunt" : "Idle");
    }
}

// An alerted guard's shout reaches those in earshot, who pass it on; a wall or the
// distance stops it. The mission's alarm reaches everyone.
TEST(AlertSpreading, AnAlertedGuardAlertsThoseWithinEarshot) {
    Kit k;
    k.floor();
    k.box("Wall", {30, 1.5f, 0}, {0.5f, 3, 20});
    k.player({0, 0, -40}, 0);
    EnemyParts first = k.enemy("First", {0, 0, 0}, 180);
    EnemyParts nearby = k.enemy("Near", {10, 0, 0}, 180);
    EnemyParts relay = k.enemy("Relay", {22, 0, 0}, 180);    // from Nearby, not from First
    EnemyParts walled = k.enemy("Walled", {34, 0, 0}, 180);  // behind the wall from Relay
    EnemyParts faraway = k.enemy("Far", {0, 0, 40}, 180);    // beyond everyone's shout
    k.frames(3);
    first.ai->alert({0, 0, -40});
    k.frames(10);
    EXPECT_TRUE(nearby.ai->huntPlayer);
    EXPECT_TRUE(relay.ai->huntPlayer) << "passed on";
    EXPECT_FALSE(walled.ai->huntPlayer);
    EXPECT_FALSE(faraway.ai->huntPlayer);
    EXPECT_TRUE(fpstest::near(nearby.ai->lastKnown(), {0, 0, -40}, 0.01f));
    EXPECT_EQ(fps::huntPlayerWithAllEnemies(k.world), 5);
    k.frames(2);
    EXPECT_STREQ(state(walled), "Hunt");
    EXPECT_STREQ(state(faraway), "Hunt");
}

// Alerted by his own senses and out of sight long enough, a guard searches where the player
// was, then goes back: to his route, or to his post facing the way he did. The mission's
// alarm is never given up.
TEST(ReturnToPatrol, ALostHuntTurnsToASearchAndThenBackToTheRound) {
    struct Case {
        const char* name;
        bool route;
        bool alarm;
    };
    const std::vector<Case> cases = {
        {"a guard at his post", false, false},
        {"a guard on a round", true, false},
        {"the mission's alarm", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        k.box("Hide", {0, 1.5f, -10}, {8, 3, 0.5f});
        PlayerParts p = k.player({0, 0, -16}, 0);
        EnemyParts e = k.enemy("Guard", {0, 0, 0}, 90);
        e.ai->loseTime = 2;
        e.ai->searchTime = 2;
        e.attack->setEnabled(false);  // the hunt, not the fight
        if (c.route) e.ai->patrolRoute = {{6, 0, 4}, {-6, 0, 4}};
        k.frames(3);
        if (c.alarm)
            fps::huntPlayerWithAllEnemies(k.world);
        else
            e.ai->alert({0, 0, -6});
        std::vector<std::string> seen;
        for (int i = 0; i < 1500; ++i) {
            k.frames();
            if (seen.empty() || seen.back() != state(e)) seen.push_back(state(e));
        }
        EXPECT_FALSE(p.pc->dead);
        if (c.alarm) {
            EXPECT_EQ(seen, std::vector<std::string>{"Hunt"});
            continue;
        }
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[0], "Hunt");
        EXPECT_EQ(seen[1], "Search");
        EXPECT_EQ(seen[2], "Return");
        if (c.route) {
            EXPECT_EQ(seen.back(), "Patrol");
        } else {
            EXPECT_EQ(seen.back(), "Idle");
            EXPECT_LT(distance(e.root->position(), Vec3{0, 0, 0}), 0.5f) << "at his post again";
            EXPECT_NEAR(e.root->eulerAngles().y, 90, 0.5f);
        }
        EXPECT_FALSE(e.ai->huntPlayer);
        EXPECT_LT(e.ai->awareness, 1);
    }
}

// A route walks, its points where the guard's own position is given (his mission's space);
// one too short, one with a point he can't reach, or a post off the mesh: one line naming
// the mission and the guard, and he holds his post.
TEST(PatrolRoute, ABadRouteIsOneLineAndTheGuardHoldsHisPost) {
    struct Case {
        const char* name;
        Vec3 missionAt, post;
        std::vector<Vec3> route;
        const char* said;  // nullptr: walks it
    };
    const std::vector<Case> cases = {
        {"a good route", {0, 0, 0}, {0, 0, 0}, {{4, 0, 0}, {4, 0, 6}}, nullptr},
        {"a good route of a mission placed off the middle", {-20, 0, 0}, {0, 0, 0}, {{4, 0, 0}, {4, 0, 6}}, nullptr},
        {"one point", {0, 0, 0}, {0, 0, 0}, {{4, 0, 0}}, "its patrol route has 1 point, two are needed"},
        {"a point in the sky",
         {0, 0, 0},
         {0, 0, 0},
         {{4, 0, 0}, {4, 30, 6}},
         "point 2 [4, 30, 6] of its route cannot be reached"},
        {"a point inside a block",
         {0, 0, 0},
         {0, 0, 0},
         {{4, 0, 0}, {-10, 0, -10}},
         "point 2 [-10, 0, -10] of its route"},
        {"a post off the floor",
         {0, 0, 0},
         {0, 0, 90},
         {{4, 0, 0}, {4, 0, 6}},
         "its post [0, 0, 90] is off the navigation mesh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        k.box("Block", {-10, 2, -10}, {6, 4, 6});
        engine::LogCapture log(k.world.log());
        SceneObject& mission = k.world.create("Level 4");
        mission.setPosition(c.missionAt);
        mission.add<fps::StealthTuning>();
        k.player({0, 0, -25}, 180);
        EnemyParts e = k.enemy("Enemy 2", c.missionAt + c.post);
        e.root->setParent(&mission, true);
        e.ai->patrolRoute = c.route;
        k.frames(200);
        std::vector<std::string> lines;
        for (const auto& l : log.lines())
            if (l.message.find("holds its post") != std::string::npos) lines.push_back(l.message);
        if (!c.said) {
            EXPECT_TRUE(lines.empty());
            EXPECT_FALSE(e.ai->holdsPost());
            EXPECT_STREQ(state(e), "Patrol");
            EXPECT_LT(distance(e.root->position(), c.missionAt + c.route[0]), 0.5f) << "waits at his first point";
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("mission 'Level 4', guard 'Enemy 2' holds its post: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        EXPECT_TRUE(e.ai->holdsPost());
        EXPECT_STREQ(state(e), "Idle");
        EXPECT_LT(distance(e.root->position(), c.missionAt + c.post), 0.01f);
    }
}

// The use control behind an unaware guard kills him without a sound; from the front, on a
// hunting guard, or where the mission forbids it, nothing happens.
TEST(Takedown, FromBehindAnUnawareGuardDiesQuietly) {
    struct Case {
        const char* name;
        float guardYaw;
        bool hunting, forbidden;
        float reach;
        bool killed;
    };
    const std::vector<Case> cases = {
        {"from behind", 0, false, false, 1.2f, true},     {"from the front", 180, false, false, 1.2f, false},
        {"a hunting guard", 0, true, false, 1.2f, false}, {"a mission without takedowns", 0, false, true, 1.2f, false},
        {"out of reach", 0, false, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        SceneObject& mission = k.world.create("Mission");
        mission.add<fps::StealthTuning>().takedowns = !c.forbidden;
        EnemyParts e = k.enemy("Guard", {0, 0, c.reach}, c.guardYaw);
        e.root->setParent(&mission, true);
        EnemyParts other = k.enemy("Other", {0, 0, -8}, 180);  // behind the player, facing away
        other.root->setParent(&mission, true);
        PlayerParts p = k.player({0, 0, 0}, 0);
        k.world.input().setKey("c", true);  // crept up on him
        k.frames(5);
        if (c.hunting) e.ai->holdHunt();
        k.frames(1);
        p.pc->intent.use = true;
        k.frames(2);
        p.pc->intent.use = false;
        k.frames(30);
        EXPECT_EQ(e.body->dead, c.killed);
        if (c.killed) {
            EXPECT_FALSE(other.ai->huntPlayer) << "nobody heard it";
            EXPECT_STREQ(state(other), "Idle");
            EXPECT_EQ(k.hooks(), std::vector<std::string>{"EnemyDead"});
            EXPECT_FLOAT_EQ(p.pc->hitPoints, 100);
        }
    }
}

// Shouts beyond the frame's budget wait for the next frame in the guards' order, carrying
// the lead they were given, so a chain of guards each hearing only his neighbours alerts link
// by link; a group no bigger than the budget is alerted in the very frame as before.
TEST(Budget, ShoutsBeyondTheFramesBudgetWaitAndTheAlarmStillReachesEveryone) {
    struct Case {
        const char* name;
        int budget, guards;
        int mostFrames;  // frames after the first alert until all hunt
        int fewestFrames;
        bool deferred;
    };
    const std::vector<Case> cases = {
        {"a mission's handful within the budget", 12, 8, 1, 1, false},
        {"no budget", 0, 14, 1, 1, false},
        {"a chain longer than the budget", 3, 14, 5, 5, true},
        {"one shout a frame", 1, 6, 5, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        k.player({0, 0, -40}, 0);
        std::vector<EnemyParts> chain;
        // 10 m apart: within a shout's 16 m of the next, never of the one after.
        for (int i = 0; i < c.guards; ++i)
            chain.push_back(k.enemy("Guard " + std::to_string(i), {10.0f * static_cast<float>(i), 0, 0}, 180));
        fps::Senses& senses = fps::Senses::of(k.world);
        senses.shoutsPerFrame = c.budget;
        k.frames(3);
        chain[0].ai->alert({0, 0, -40});
        int frames = 0;
        std::int64_t mostDeferredInAFrame = 0;
        while (frames < 40 && !std::all_of(chain.begin(), chain.end(), [](auto& e) { return e.ai->huntPlayer; })) {
            const std::int64_t before = senses.shoutsDeferred();
            k.frames();
            ++frames;
            mostDeferredInAFrame = std::max(mostDeferredInAFrame, senses.shoutsDeferred() - before);
        }
        EXPECT_LE(frames, c.mostFrames);
        EXPECT_GE(frames, c.fewestFrames);
        EXPECT_EQ(senses.shoutsDeferred() > 0, c.deferred);
        EXPECT_LE(mostDeferredInAFrame, 1) << "only the last one alerted waits, once a frame";
        for (auto& e : chain) EXPECT_TRUE(fpstest::near(e.ai->lastKnown(), {0, 0, -40}, 0.01f)) << e.root->name();
    }
}

// A crowd looks within the frame's budget; the looks that wait come the next frame, and two
// worlds played alike think alike.
TEST(Budget, LooksBeyondTheFramesBudgetWaitAndPlayAlike) {
    auto play = [](std::vector<std::string>& states) {
        Kit k;
        k.floor();
        k.player({0, 0, 0}, 0);
        std::vector<EnemyParts> crowd;
        for (int i = 0; i < 120; ++i) {
            const float a = 0.37f * static_cast<float>(i);
            const float r = 4 + 0.2f * static_cast<float>(i);
            crowd.push_back(k.enemy("Guard " + std::to_string(i), {r * std::cos(a), 0, r * std::sin(a)},
                                    static_cast<float>(i * 47 % 360)));
            crowd.back().attack->setEnabled(false);  // the player lives to be watched
        }
        fps::Senses& senses = fps::Senses::of(k.world);
        senses.looksPerFrame = 8;
        std::int64_t most = 0;
        for (int f = 0; f < 100; ++f) {
            const std::int64_t before = senses.looksTaken();
            k.frames();
            most = std::max(most, senses.looksTaken() - before);
        }
        EXPECT_LE(most, 8);
        EXPECT_GT(senses.looksDeferred(), 0);
        EXPECT_GE(senses.looksTaken(), 8 * 95) << "the budget is used";
        for (auto& e : crowd) states.push_back(std::string(state(e)) + " " + std::to_string(e.ai->awareness));
    };
    std::vector<std::string> a, b;
    play(a);
    play(b);
    EXPECT_EQ(a, b);
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](const std::string& s) { return s.rfind("Hunt", 0) == 0; }), 10)
        << "those who saw the player told the others";
}

}  // namespace
