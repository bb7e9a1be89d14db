#include <gtest/gtest.h>

#include <thread>

#include "game/ads/mediation_settings.hpp"
#include "game/game_state/scene_flow.hpp"
#include "game/game_state/splash.hpp"
#include "tests/game/game_kit.hpp"

namespace {

using gametest::GameKit;

// Frames of the kit's step until the scene changes; -1 when it does not within `limit`.
int framesUntilScene(GameKit& k, const std::string& scene, int limit) {
    for (int n = 1; n <= limit; ++n) {
        k.frames(1);
        if (k.world.sceneName() == scene) return n;
    }
    return -1;
}

// A manager of its own over two bare rooms: nothing in them hides the loading panel.
struct Flow : ::testing::Test {
    GameKit k{nullptr, TESTS_GAME_CONTENT};
    game::GameManager& gm = k.makeManager();
    Flow() {
        k.frames(1);
        k.logs.clear();  // it has no ad service to join, and says so
    }
};

TEST_F(Flow, LoadLevelShowsTheLoadingPanelThenLoadsOneSecondOfGameTimeLater) {
    gm.LoadLevel("First Room");
    EXPECT_TRUE(k.loadingShown());
    // Due after 8 frames of 1/8 s; the load itself happens at the start of the next frame.
    EXPECT_EQ(framesUntilScene(k, "First Room", 20), 9);
    // The panel stays up until an arriving controller hides it.
    k.frames(4);
    EXPECT_TRUE(k.loadingShown());
    EXPECT_EQ(game::GameManager::Instance(), &gm);
}

TEST_F(Flow, AtTimeScaleZeroNothingLoadsUntilTheGameRunsAgain) {
    k.world.time().setScale(0);
    gm.LoadLevel("First Room");
    k.advance(30);
    EXPECT_EQ(k.world.sceneName(), "");
    EXPECT_TRUE(k.loadingShown());
    // At half speed the second of game time takes two.
    k.world.time().setScale(0.5f);
    EXPECT_EQ(framesUntilScene(k, "First Room", 40), 17);
}

TEST_F(Flow, TwoLoadsInOneWaitBothHappenInCallOrder) {
    std::vector<std::string> loaded;
    k.world.onSceneLoaded = [&](const std::string& s) { loaded.push_back(s); };
    gm.LoadLevel("Second Room");
    k.frames(2);
    gm.LoadLevel("First Room");
    k.advance(3);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Second Room", "First Room"}));
    EXPECT_EQ(k.world.sceneName(), "First Room");
    EXPECT_EQ(game::GameManager::Instance(), &gm);  // kept through both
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
    // When the main menu is asked for; the menu's own scene is its controller's to test.
    double menuAt = -1;
    auto noteLoad = [&](const std::string& scene) {
        if (scene == "Main Menu" && menuAt < 0) menuAt = k.world.time().unscaledTotal();
    };
    k.world.onSceneLoaded = noteLoad;
    k.world.onSceneLoadFailed = [&](const std::string& scene, const std::string&) { noteLoad(scene); };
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
    EXPECT_TRUE(k.errorLines().empty()) << k.errorLines().front();

    // 3 s after the first frame the loading panel goes up; the menu follows a second later.
    k.advance(3 - gametest::GameKit::kStep);
    EXPECT_FALSE(k.loadingShown());
    k.frames(1);
    EXPECT_TRUE(k.loadingShown());
    k.advance(1);
    EXPECT_LT(menuAt, 0);
    k.frames(1);
    EXPECT_DOUBLE_EQ(menuAt, 4.25);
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
        if (status != S::Available)
            expected.push_back("Could not resolve all analytics dependencies: OutboxUnwritable");
        EXPECT_EQ(k.errorLines(), expected);
        // The start-up goes on either way.
        EXPECT_TRUE(k.world.findFirst<game::Splash>()->isCallPending("LoadMainMenu"));
        k.world.services().set<platform::AnalyticsClient>(nullptr);
    }
}

}  // namespace

namespace {

TEST(SceneFlow, TheBuildStartsAtTheSplashAndListsEveryGameSceneBeforeTheDemoOnes) {
    GameKit k;
    auto build = k.world.buildScenes();
    ASSERT_GE(build.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(build.begin(), build.begin() + 8),
              (std::vector<std::string>{"Splash", "Main Menu", "Character Selection", "Level Selection",
                                        "Weapon Selection", "Game Play", "Starting CutScene", "Ending CutScene"}));
}

}  // namespace
