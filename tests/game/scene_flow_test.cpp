#include <gtest/gtest.h>

#include <thread>

#include "game/ads/mediation_settings.hpp"
#include "game/game_state/scene_flow.hpp"
#include "game/game_state/splash.hpp"
#include "tests/game/game_kit.hpp"

namespace {

using gametest::bare;
using gametest::Events;
using gametest::GameKit;
using gametest::group;

// Frames of the kit's step until the scene changes; -1 when it does not within `limit`.
int framesUntilScene(GameKit& k, const std::string& scene, int limit) {
    for (int n = 1; n <= limit; ++n) {
        k.frames(1);
        if (k.world.sceneName() == scene) return n;
    }
    return -1;
}

TEST(LoadLevel, ShowsTheLoadingPanelThenLoadsOneSecondOfGameTimeLater) {
    GameKit k;
    k.start();
    game::GameManager& gm = k.manager();
    gm.LoadLevel("Level Selection");
    EXPECT_TRUE(k.loadingShown());
    EXPECT_EQ(k.world.sceneName(), "Splash");
    // Due after 8 frames of 1/8 s; the load itself happens at the start of the next frame.
    EXPECT_EQ(framesUntilScene(k, "Level Selection", 20), 9);
    // The arriving screen hides the panel at its start.
    EXPECT_FALSE(k.loadingShown());
}

TEST(LoadLevel, AtTimeScaleZeroNothingLoadsUntilTheGameRunsAgain) {
    GameKit k;
    k.start();
    k.world.time().setScale(0);
    k.manager().LoadLevel("Weapon Selection");
    k.advance(30);
    EXPECT_EQ(k.world.sceneName(), "Splash");
    EXPECT_TRUE(k.loadingShown());
    // At half speed the second of game time takes two.
    k.world.time().setScale(0.5f);
    EXPECT_EQ(framesUntilScene(k, "Weapon Selection", 40), 17);
}

TEST(LoadLevel, TwoLoadsInOneWaitBothHappenInCallOrder) {
    GameKit k;
    k.start();
    std::vector<std::string> loaded;
    k.world.onSceneLoaded = [&](const std::string& s) { loaded.push_back(s); };
    k.manager().LoadLevel("Game Play");
    k.frames(2);
    k.manager().LoadLevel("Main Menu");
    k.advance(3);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Game Play", "Main Menu"}));
    EXPECT_EQ(k.world.sceneName(), "Main Menu");
}

TEST(SceneFlow, EveryGameSceneLoadsAndItsArrivalHidesTheLoadingPanel) {
    for (std::string_view scene :
         {game::scenes::MainMenu, game::scenes::CharacterSelection, game::scenes::LevelSelection,
          game::scenes::WeaponSelection, game::scenes::GamePlay, game::scenes::StartingCutScene,
          game::scenes::EndingCutScene}) {
        GameKit k;
        k.start();
        k.manager().LoadLevel(std::string(scene));
        EXPECT_GT(framesUntilScene(k, std::string(scene), 20), 0) << scene;
        EXPECT_FALSE(k.loadingShown()) << scene;
        auto errors = k.errorLines();
        std::erase(errors, "New level unlocked 1");  // the level map's first visit says so at error level
        EXPECT_TRUE(errors.empty()) << scene << ": " << errors.front();
    }
}

TEST(SceneFlow, ArrivingScreensClearALeftoverHudCanvasAtTheirStep) {
    struct Case {
        std::string_view scene;
        bool clears;
    };
    const Case cases[] = {{game::scenes::MainMenu, true},   {game::scenes::CharacterSelection, true},
                          {game::scenes::LevelSelection, true}, {game::scenes::WeaponSelection, true},
                          {game::scenes::EndingCutScene, true}, {game::scenes::GamePlay, false},
                          {game::scenes::StartingCutScene, false}};
    for (const Case& c : cases) {
        GameKit k;
        k.start();
        // The mission's navigation display keeps itself across loads.
        engine::SceneObject& hud = k.world.create(std::string(game::kHudNavigationCanvas));
        k.world.keepAcrossLoads(hud);
        engine::Ref<engine::SceneObject> hudRef(hud);
        k.manager().LoadLevel(std::string(c.scene));
        framesUntilScene(k, std::string(c.scene), 20);
        k.frames(1);
        int found = 0;
        for (auto& line : k.errorLines()) found += line == "HUD Navigation Canvas Found";
        EXPECT_EQ(static_cast<bool>(hudRef), !c.clears) << c.scene;
        EXPECT_EQ(found, c.clears ? 1 : 0) << c.scene;
    }
}

TEST(SceneFlow, TheHudHelperDestroysOneCanvasOnceEvenWhenCalledTwiceInAFrame) {
    GameKit k;
    EXPECT_FALSE(game::removeHudNavigationCanvas(k.world));
    engine::Ref<engine::SceneObject> hud(k.world.create("HUD Navigation Canvas"));
    EXPECT_TRUE(game::removeHudNavigationCanvas(k.world));
    EXPECT_FALSE(game::removeHudNavigationCanvas(k.world));  // already on its way out
    k.frames(1);
    EXPECT_FALSE(hud);
    EXPECT_EQ(k.errorLines(), std::vector<std::string>{"HUD Navigation Canvas Found"});
}

TEST(Splash, StartUpTimeline) {
    GameKit k;
    k.start();
    EXPECT_EQ(k.world.sceneName(), "Splash");
    // Consent recorded and handed to the ad service, which starts with it.
    EXPECT_EQ(k.store.getInt("userConsent", 0), 1);
    EXPECT_EQ(k.store.getInt("TermsShown", 0), 1);
    EXPECT_TRUE(game::MediationSettings::userConsent);
    EXPECT_TRUE(k.ads.initialized());
    EXPECT_TRUE(k.ads.consent());
    ASSERT_FALSE(k.adCalls.empty());
    EXPECT_EQ(k.adCalls.front(), (nlohmann::json{{"call", "initiliazePlugin"}, {"args", {true}}}));
    EXPECT_EQ(k.device.sleepTimeout, platform::Device::kSleepNever);
    EXPECT_EQ(k.store.getInt("TotalEnergy", 0), 10);

    // 3 s after the first frame the loading panel goes up; the menu follows a second later.
    k.advance(3 - gametest::GameKit::kStep);
    EXPECT_FALSE(k.loadingShown());
    k.frames(1);
    EXPECT_TRUE(k.loadingShown());
    EXPECT_EQ(k.world.sceneName(), "Splash");
    EXPECT_EQ(framesUntilScene(k, "Main Menu", 20), 9);
    EXPECT_DOUBLE_EQ(k.world.time().unscaledTotal(), 4.25);
    EXPECT_FALSE(k.loadingShown());
    EXPECT_EQ(k.analytics.events(), (Events{group("MainMenu"), bare("MainMenu")}));
    EXPECT_TRUE(k.errorLines().empty()) << k.errorLines().front();
}

// Completes the dependency check on a thread of its own, as the real client may.
class ThreadedCheck final : public platform::AnalyticsClient {
public:
    platform::DependencyStatus status;
    std::thread worker;
    explicit ThreadedCheck(platform::DependencyStatus s) : status(s) {}
    ~ThreadedCheck() override {
        if (worker.joinable()) worker.join();
    }
    void checkDependencies(CheckDone done) override {
        worker = std::thread([this, done] { done(status); });
    }

protected:
    void record(platform::AnalyticsEvent) override {}
};

TEST(Splash, TheDependencyCheckOnlyWritesALineWhenNotAvailable) {
    using S = platform::DependencyStatus;
    for (S status : {S::Available, S::OutboxUnwritable}) {
        GameKit k;
        ThreadedCheck client(status);
        k.world.services().set<platform::AnalyticsClient>(&client);
        k.start();
        client.worker.join();
        k.frames(1);
        std::vector<std::string> expected;
        if (status != S::Available) expected.push_back("Could not resolve all analytics dependencies: OutboxUnwritable");
        EXPECT_EQ(k.errorLines(), expected);
        // The start-up goes on either way.
        EXPECT_EQ(framesUntilScene(k, "Main Menu", 40), 32);
        k.world.services().set<platform::AnalyticsClient>(nullptr);
    }
}

}  // namespace
