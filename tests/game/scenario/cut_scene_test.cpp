// The two cut-scene scenes on the shipped content: their timelines, the skip button and
// the leftover HUD canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/animator.hpp"
#include "game/game_state/scene_flow.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

using CutSceneKit = scenariotest::ContentKit;

TEST(StartingCutScene, RaisesItsEventsOnTheTimelineThenGoesToTheMission) {
    CutSceneKit k;
    k.startIn("Starting CutScene");
    EXPECT_FALSE(k.loadingShown());
    EXPECT_FALSE(k.blockShown());
    engine::SceneObject& agent = k.at("CutScene/Agent");
    engine::SceneObject& hostage = k.at("CutScene/Hostage");
    auto& heli = *k.at("CutScene/Heli").get<engine::anim::Animator>();
    k.advance(3.75);
    EXPECT_FALSE(agent.activeSelf());
    EXPECT_FALSE(hostage.activeSelf());
    k.advance(0.5);
    EXPECT_TRUE(agent.activeSelf());
    EXPECT_TRUE(hostage.activeSelf());
    EXPECT_FALSE(heli.getBool("fly"));
    k.advance(4);
    EXPECT_TRUE(heli.getBool("fly"));
    // The clip ends 14 s in; the mission follows a second of loading later.
    k.advance(5.5);
    EXPECT_FALSE(k.loadingShown());
    double arrived = k.secondsUntilScene("Game Play", 3);
    EXPECT_GT(arrived, 0.25);
    EXPECT_LE(arrived, 1.5);
}

TEST(StartingCutScene, SkipGoesToTheWeaponScreen) {
    CutSceneKit k;
    k.startIn("Starting CutScene");
    k.advance(1);
    ASSERT_TRUE(k.ui.click(&k.at("Screen Canvas/Skip Button")).ok());
    EXPECT_TRUE(k.loadingShown());
    EXPECT_GT(k.secondsUntilScene("Weapon Selection", 2), 0);
    for (const std::string& e : k.errorLines()) ADD_FAILURE() << e;
}

TEST(EndingCutScene, ClearsALeftoverHudCanvasOnceThenEndsInTheMainMenu) {
    CutSceneKit k;
    k.start();
    engine::SceneObject& hud = k.world.create(std::string(game::kHudNavigationCanvas));
    k.world.keepAcrossLoads(hud);
    k.world.loadScene("Ending CutScene");
    k.frames(2);
    EXPECT_EQ(k.world.find(game::kHudNavigationCanvas), nullptr);
    auto errors = k.errorLines();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "HUD Navigation Canvas Found"), 1);
    EXPECT_EQ(k.world.findPath("Screen Canvas/Skip Button"), nullptr);
    k.advance(11.5);
    EXPECT_EQ(k.world.sceneName(), "Ending CutScene");
    EXPECT_GT(k.secondsUntilScene("Main Menu", 2.5), 0);
}

}  // namespace
