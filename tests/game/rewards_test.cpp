#include <gtest/gtest.h>

#include "engine/describe.hpp"
#include "game/ads/ads_plugin.hpp"
#include "tests/game/game_kit.hpp"

namespace {

// Stand-ins for the screens that grant rewards, noting each grant.
class LevelManager : public engine::Script {
    ENGINE_KIND(LevelManager)
public:
    std::vector<std::string> grants;
    void onRewardedVideoCompleted() { grants.push_back("health"); }
    void watchVideoToDoubleReward() { grants.push_back("double"); }
};

class MainMenuG : public engine::Script {
    ENGINE_KIND(MainMenuG)
public:
    std::vector<std::string> grants;
    // The amount becomes part of the entry, so "coins 500" proves both the operation called and
    // the argument passed.
    void onRewardedVideoCompletedCoins(int amount) { grants.push_back("coins " + std::to_string(amount)); }
};

}  // namespace

ENGINE_DEFINE_KIND(LevelManager)
void LevelManager::describe(engine::TypeBuilder<LevelManager>& t) {
    // No test calls these operations itself, so an entry in grants means the game's own code
    // reached them.
    t.operation("onRewardedVideoCompleted", &LevelManager::onRewardedVideoCompleted)
        .operation("watchVideoToDoubleReward", &LevelManager::watchVideoToDoubleReward);
}
ENGINE_DEFINE_KIND(MainMenuG)
void MainMenuG::describe(engine::TypeBuilder<MainMenuG>& t) {
    t.operation("onRewardedVideoCompletedCoins", &MainMenuG::onRewardedVideoCompletedCoins);
}

namespace {

using gametest::bare;
using gametest::Events;
using gametest::GameKit;
using gametest::group;
using gametest::withParam;

struct Rewards : ::testing::Test {
    GameKit k;
    Rewards() {
        k.world.types().of<LevelManager>();
        k.world.types().of<MainMenuG>();
        k.startAndStay();
        // Drops what starting up sent, because the tests compare the whole event list or expect it
        // to be empty.
        k.analytics.clear();
    }
    game::GameManager& gm() { return k.manager(); }
    // A video watched to the end through the ad network, the way the player would.
    void watchVideo() {
        gm().LoadRewardedAdd();
        k.advance(2);
        // A failed ASSERT returns from this helper only; the calling test carries on and fails at
        // its own checks too.
        ASSERT_TRUE(k.ads.rewardedReady());
        gm().ShowRewardedAdd();
        k.frames(1);
        ASSERT_TRUE(k.ads.finishRewarded());
        // The grant is looked for only after this frame, not straight after the video finishes.
        k.frames(1);
    }
};

TEST_F(Rewards, HealthFirstThenDoubleRewardOneVideoEach) {
    auto& mission = k.world.create("Level Manager").add<LevelManager>();
    // levelNo counts from zero while the events carry the number from one, so 4 is reported as
    // "5".
    gm().levelNo = 4;
    gm().healthRewardCheck = true;
    gm().doubleRewardCheck = true;

    watchVideo();
    EXPECT_EQ(mission.grants, std::vector<std::string>{"health"});
    EXPECT_FALSE(gm().healthRewardCheck);
    // One video pays for one request: health wins when both are pending, and the double reward
    // waits for the next video.
    EXPECT_TRUE(gm().doubleRewardCheck);
    EXPECT_EQ(k.analytics.events(),
              (Events{group("RefillEnergyLevel5"), withParam("RefillEnergyLevel", "RefillEnergyLevel", "5"),
                      bare("RefillEnergyLevel5")}));

    // Only the events are cleared. The grants keep adding up, so the next check sees "health"
    // followed by "double".
    k.analytics.clear();
    watchVideo();
    EXPECT_EQ(mission.grants, (std::vector<std::string>{"health", "double"}));
    EXPECT_FALSE(gm().doubleRewardCheck);
    EXPECT_EQ(k.analytics.events(),
              (Events{withParam("VideoForDoubleReward", "VideoForDoubleReward", "5"), bare("VideoForDoubleReward5")}));
}

TEST_F(Rewards, CoinsInTheMainMenu) {
    auto& menu = k.world.create("Main Menu").add<MainMenuG>();
    gm().coinsRewardCheck500 = true;
    watchVideo();
    EXPECT_EQ(menu.grants, std::vector<std::string>{"coins 500"});
    EXPECT_FALSE(gm().coinsRewardCheck500);
    EXPECT_EQ(k.analytics.events(),
              (Events{withParam("Rewarded500Coins", "Rewarded500Coins", "1"), bare("Rewarded500Coins1")}));
    // The flag is spent: the next video grants nothing.
    k.analytics.clear();
    watchVideo();
    EXPECT_EQ(menu.grants.size(), 1u);
    EXPECT_TRUE(k.analytics.events().empty());
}

TEST_F(Rewards, AVideoWithNothingPendingGrantsNothing) {
    auto& mission = k.world.create("Level Manager").add<LevelManager>();
    watchVideo();
    EXPECT_TRUE(mission.grants.empty());
    EXPECT_TRUE(k.analytics.events().empty());
}

// Plays the video by hand because watchVideo would finish it; here closeShowing takes the place of
// finishRewarded.
TEST_F(Rewards, AVideoClosedEarlyGrantsNothingAndKeepsTheRequest) {
    auto& menu = k.world.create("Main Menu").add<MainMenuG>();
    gm().coinsRewardCheck500 = true;
    gm().LoadRewardedAdd();
    k.advance(2);
    gm().ShowRewardedAdd();
    k.frames(1);
    ASSERT_TRUE(k.ads.closeShowing());
    k.frames(2);
    EXPECT_TRUE(menu.grants.empty());
    EXPECT_TRUE(gm().coinsRewardCheck500);
}

// Health outranks the double reward inside a mission, but with only the menu present its flag must
// not block the coins.
TEST_F(Rewards, ARequestLeftInAnotherSceneGivesWayToTheOneMadeHereAndStaysPending) {
    // A health refill asked for in a mission whose video never showed, then coins in the menu.
    auto& menu = k.world.create("Main Menu").add<MainMenuG>();
    gm().healthRewardCheck = true;
    gm().coinsRewardCheck500 = true;
    watchVideo();
    EXPECT_EQ(menu.grants, std::vector<std::string>{"coins 500"});
    EXPECT_TRUE(gm().healthRewardCheck) << "cleared only when granted";
    EXPECT_FALSE(gm().coinsRewardCheck500);
    EXPECT_EQ(k.analytics.events(),
              (Events{withParam("Rewarded500Coins", "Rewarded500Coins", "1"), bare("Rewarded500Coins1")}));

    // Back in a mission, the next video grants the refill kept for it.
    k.world.destroy(menu.object());
    auto& mission = k.world.create("Level Manager").add<LevelManager>();
    k.frames(1);
    watchVideo();
    EXPECT_EQ(mission.grants, std::vector<std::string>{"health"});
    EXPECT_FALSE(gm().healthRewardCheck);
}

}  // namespace
