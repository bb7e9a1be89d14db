// Aim assist for thumbs: the look slows over an enemy the player can see, and the scope
// raised by a thumb draws the view toward the nearest visible enemy near the crosshair.
// Never through a wall, never for the mouse, never when it is off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/preferences.hpp"
#include "fps/aim_assist.hpp"
#include "tests/fps/fps_kit.hpp"

namespace {

using engine::Vec3;
using fpstest::Kit;

TEST(AimAssist, FindsOnlyAnEnemyInSightNearTheCrosshair) {
    struct Case {
        const char* name;
        Vec3 enemyAt;
        bool wall;
        float cone;
        bool found;
    };
    const Case cases[] = {
        {"dead ahead", {0, 0, 15}, false, 4, true},
        {"a few degrees off, within the cone", {1.5f, 0, 15}, false, 12, true},
        {"off to the side, outside the cone", {6, 0, 15}, false, 12, false},
        {"ahead but behind a wall", {0, 0, 15}, true, 4, false},
        {"ahead but beyond the range", {0, 0, 150}, false, 4, false},
        {"behind the player", {0, 0, -15}, false, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        fpstest::PlayerParts p = k.player({0, 0, 0});
        fpstest::EnemyParts e = k.enemy("Guard", c.enemyAt, 180);
        if (c.wall) k.box("Wall", {0, 1.5f, 7}, {6, 3, 0.5f});
        k.frames(2);
        p.pc->lookAt(p.pc->eyePosition() + Vec3{0, 0, 1});
        const auto t = fps::visibleEnemyNearSight(k.world, p.pc->eyePosition(), p.pc->aimDirection(), c.cone,
                                                  fps::AimAssist::kRange, p.root);
        EXPECT_EQ(t.has_value(), c.found);
        if (t) {
            EXPECT_EQ(t->enemy, e.body);
        }
    }
}

// A player on a floor with the aim assist at `strength`; place enemies and walls, then
// face() settles the scene and turns the player to look straight down +z.
struct AssistedPlayer {
    Kit k;
    engine::Preferences prefs;
    fpstest::PlayerParts p;
    explicit AssistedPlayer(float strength) {
        prefs.aimAssist = strength;
        k.world.services().set<engine::Preferences>(&prefs);
        k.floor();
        p = k.player({0, 0, 0});
    }
    ~AssistedPlayer() { k.world.services().set<engine::Preferences>(nullptr); }
    float face() {
        k.frames(2);
        p.pc->lookAt(p.pc->eyePosition() + Vec3{0, 0, 1});
        return p.pc->yaw();
    }
};

// A thumb's drag over an enemy turns the view less than the same drag over nothing, by the
// assist's strength; the mouse turns the same either way.
TEST(AimAssist, TheLookSlowsOverAVisibleEnemyForThumbsOnly) {
    struct Case {
        const char* name;
        float strength;
        bool enemyAhead;
        bool mouse;
        float expectedShare;  // of the unassisted turn
    };
    const Case cases[] = {
        {"thumb over an enemy", 1, true, false, 1 - fps::AimAssist::kMostSlowdown},
        {"thumb over an enemy, half strength", 0.5f, true, false, 1 - 0.5f * fps::AimAssist::kMostSlowdown},
        {"thumb over nothing", 1, false, false, 1},
        {"assist off", 0, true, false, 1},
        {"mouse over an enemy", 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistedPlayer a(c.strength);
        Kit& k = a.k;
        fpstest::PlayerParts& p = a.p;
        if (c.enemyAhead) k.enemy("Guard", {0, 0, 15}, 180);
        const float before = a.face();
        if (c.mouse)
            k.world.input().setAxis("mouse dx", 2);
        else
            k.world.input().setScreenAxis("look x", 0.2f);
        k.frames();
        k.world.input().setAxis("mouse dx", 0);
        k.world.input().setScreenAxis("look x", 0);
        const float turned = p.pc->yaw() - before;
        const float unassisted =
            c.mouse ? 2 * p.pc->lookSensitivity : 0.2f * p.pc->lookSpeed * static_cast<float>(Kit::kStep);
        EXPECT_NEAR(turned, unassisted * c.expectedShare, 1e-3f);
    }
}

// The scope raised by a thumb draws the view onto a visible enemy a few degrees off; raised
// by the automation's intent, or with the assist off, or with the enemy behind a wall, it
// does not move.
TEST(AimAssist, AThumbsScopePullsTowardTheNearestVisibleEnemy) {
    struct Case {
        const char* name;
        float strength;
        bool byThumb;
        bool wall;
        bool pulls;
    };
    const Case cases[] = {
        {"thumb", 1, true, false, true},
        {"automation's aim", 1, false, false, false},
        {"assist off", 0, true, false, false},
        {"behind a wall", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistedPlayer a(c.strength);
        Kit& k = a.k;
        fpstest::PlayerParts& p = a.p;
        k.enemy("Guard", {2, 0, 15}, 180);  // about 7.6 degrees to the right
        if (c.wall) k.box("Wall", {1, 1.5f, 7}, {6, 3, 0.5f});
        const float before = a.face();
        if (c.byThumb)
            k.world.input().setScreenKey("mouse1", true);
        else
            p.pc->intent.aim = true;
        k.frames(20);
        ASSERT_TRUE(p.pc->aiming);
        const float turned = p.pc->yaw() - before;
        if (c.pulls)
            EXPECT_NEAR(turned, engine::degrees(std::atan2(2.0f, 15.0f)), 1.0f) << "onto the enemy";
        else
            EXPECT_NEAR(turned, 0, 1e-4f);
    }
}

}  // namespace

namespace {

// Several enemies at once: the one nearest the crosshair that no wall hides wins (another
// enemy in front hides nothing: the shot goes there anyway), and a search gives up past the few nearest the crosshair.
TEST(AimAssist, AmongManyTheNearestToTheCrosshairInSightWinsWithinAFewRays) {
    struct Guard {
        Vec3 at;
        bool behindWall;  // moved behind the wall across x < 0
    };
    struct Case {
        const char* name;
        std::vector<Guard> guards;
        int expected;  // index into guards, -1 for none
    };
    const auto hidden = [](int n) {
        std::vector<Guard> g;
        for (int i = 0; i < n; ++i) g.push_back({{-0.2f - 0.05f * static_cast<float>(i), 0, 20}, true});
        return g;
    };
    std::vector<Guard> threeHidden = hidden(3), fourHidden = hidden(4);
    threeHidden.push_back({{1.2f, 0, 20}, false});
    fourHidden.push_back({{1.2f, 0, 20}, false});
    const Case cases[] = {
        {"the nearer the crosshair, not the nearer the player", {{{1.5f, 0, 10}, false}, {{0.3f, 0, 30}, false}}, 1},
        {"a guard behind another, nearer the crosshair", {{{0, 0, 10}, false}, {{0.05f, 0, 25}, false}}, 1},
        {"the first behind a wall, the next in sight", {{{-0.3f, 0, 20}, true}, {{0.9f, 0, 20}, false}}, 1},
        {"three hidden nearer the crosshair, the fourth seen", threeHidden, 3},
        {"four hidden nearer the crosshair: searched no further", fourHidden, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        fpstest::PlayerParts p = k.player({0, 0, 0});
        std::vector<fps::EnemyBodyReceiver*> bodies;
        for (std::size_t i = 0; i < c.guards.size(); ++i)
            bodies.push_back(k.enemy("Guard " + std::to_string(i), c.guards[i].at, 180).body);
        // A wall that covers only the left of the line of sight at 10 m.
        k.box("Wall", {-2.05f, 1.5f, 10}, {4, 3, 0.5f});
        k.frames(2);
        p.pc->lookAt(p.pc->eyePosition() + Vec3{0, 0, 1});
        const auto t = fps::visibleEnemyNearSight(k.world, p.pc->eyePosition(), p.pc->aimDirection(),
                                                  fps::AimAssist::kPullCone, fps::AimAssist::kRange, p.root);
        ASSERT_EQ(t.has_value(), c.expected >= 0);
        if (t) {
            EXPECT_EQ(t->enemy, bodies[static_cast<std::size_t>(c.expected)]);
        }
    }
}

// Look acceleration: a thumb held at the edge of the look area turns up to three times as
// fast after half a second (at full strength), short of the edge or with it off the turn is
// as it was, and letting go starts the ramp again.
TEST(LookAcceleration, AThumbHeldAtTheEdgeTurnsFasterAndFineAimStaysAsItWas) {
    struct Case {
        const char* name;
        float acceleration;
        float thumb;
        float heldShare;  // of the plain turn, once held past the ramp
    };
    const Case cases[] = {
        {"off, at the edge", 0, 1, 1},
        {"full, at the edge", 1, 1, 3},
        {"half, at the edge", 0.5f, 1, 2},
        {"full, short of the edge", 1, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistedPlayer a(0);
        a.prefs.lookAcceleration = c.acceleration;
        Kit& k = a.k;
        a.face();
        const float plain = c.thumb * a.p.pc->lookSpeed * static_cast<float>(Kit::kStep);
        auto turnOfAFrame = [&] {
            const float before = a.p.pc->yaw();
            k.frames();
            return std::remainder(a.p.pc->yaw() - before, 360.0f);
        };
        k.world.input().setScreenAxis("look x", c.thumb);
        k.frames(40);  // two thirds of a second: past the ramp
        EXPECT_NEAR(turnOfAFrame(), plain * c.heldShare, 1e-3f);
        k.world.input().setScreenAxis("look x", 0);
        k.frames();
        k.world.input().setScreenAxis("look x", c.thumb);
        EXPECT_LT(turnOfAFrame(), plain * 1.1f) << "the ramp starts again";
        k.world.input().setScreenAxis("look x", 0);
    }
}

}  // namespace
