// The two cut-scene scenes on the shipped content: their timelines, the skip button, the
// leftover HUD canvas, and the player's character seen in them and in the missions' intros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/anim/model.hpp"
#include "fps/chosen_character.hpp"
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

// Wherever a cut scene shows the player, the model is the character chosen on the character
// screen, out and playing: in the two cut scenes in front of the scene's camera at that
// moment; in a mission's intro standing at the start point until the camera, flying into
// the player's eyes, comes near its head.
struct Showing {
    const char* scene;
    int mission;  // for "Game Play": the mission whose intro it is, else -1
    const char* agent;
    const char* camera;  // the cut scenes' camera, looking at the agent `at` seconds in
    double at;
    double until;  // for an intro: seconds in when it has gone, the intro still running
};

class ChosenCharacterInCutScene : public testing::TestWithParam<std::tuple<Showing, const char*>> {};

TEST_P(ChosenCharacterInCutScene, TheAgentIsTheChosenCharactersModel) {
    const auto& [s, chosen] = GetParam();
    CutSceneKit k;
    k.start();
    fps::ChosenCharacter::of(k.world).name = chosen;
    if (s.mission >= 0) k.manager().levelNo = s.mission;
    k.world.loadScene(s.scene);
    k.frames(1);
    k.advance(s.at);
    engine::SceneObject& agent = k.at(s.agent);
    EXPECT_TRUE(agent.activeInHierarchy());
    auto* model = agent.get<engine::anim::Model>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->asset, std::string("player_") + chosen);
    EXPECT_NE(model->model(), nullptr) << "the model file does not load";
    EXPECT_EQ(model->playing, "idle");
    if (s.mission < 0) {
        engine::SceneObject& camera = k.at(s.camera);
        const engine::Vec3 to = agent.position() + engine::Vec3{0, 1.2f, 0} - camera.position();
        const float off = std::acos(engine::dot(to.normalized(), camera.forward().normalized())) * 57.2958f;
        EXPECT_LT(off, 25.0f) << "the agent is " << off << " degrees off the camera's line";
        EXPECT_GT(to.length(), 2.0f);
    } else {
        const std::string root = "Levels/Level " + std::to_string(s.mission + 1);
        EXPECT_LT(engine::distance(agent.position(), k.at(root + "/Start Point").position()), 0.01f);
        k.advance(s.until - s.at);
        EXPECT_TRUE(k.at(root + "/Intro CutScene").activeSelf());
        EXPECT_FALSE(agent.activeSelf()) << "the camera is about to enter the stand-in's head";
    }
    for (const std::string& e : k.errorLines()) ADD_FAILURE() << e;
}

// Nothing chosen yet: the first playable character, as the first-person sleeves show.
TEST(ChosenCharacterInCutSceneByDefault, IsTheFirstPlayableCharacter) {
    CutSceneKit k;
    k.startIn("Starting CutScene");
    EXPECT_EQ(k.at("CutScene/Agent").get<engine::anim::Model>()->asset,
              std::string("player_") + fps::ChosenCharacter::kDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ChosenCharacterInCutScene,
    testing::Combine(
        testing::Values(Showing{"Starting CutScene", -1, "CutScene/Agent", "CutScene/Camera", 5, 0},
                        Showing{"Ending CutScene", -1, "CutScene/Agent", "CutScene/Camera", 2.5, 0},
                        Showing{"Game Play", 5, "Levels/Level 6/Intro CutScene/Player Stand-In", nullptr, 1, 17.25},
                        Showing{"Game Play", 11, "Levels/Level 12/Intro CutScene/Player Stand-In", nullptr, 1, 9},
                        Showing{"Game Play", 15, "Levels/Level 16/Intro CutScene/Player Stand-In", nullptr, 1, 17.25}),
        testing::Values("ghost", "viper")),
    [](const auto& info) {
        const Showing& s = std::get<0>(info.param);
        std::string name = s.mission >= 0 ? "Mission" + std::to_string(s.mission) : std::string(s.scene);
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name + "_" + std::get<1>(info.param);
    });

}  // namespace
