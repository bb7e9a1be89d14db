// Rewarded videos in a mission through the real controller, the ad service and the
// simulated network: one grant per video that played, none without one.

#include <algorithm>

#include "game/ads/ads_plugin.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::bare;
using missiontest::Events;
using missiontest::MissionKit;
using missiontest::withParam;

const Events kDoubled5 = {withParam("VideoForDoubleReward", "VideoForDoubleReward", "5"),
                          bare("VideoForDoubleReward5")};

// Mission index 4 won (1000 + 500 × 4 paid on the starting 1000) and its panel up.
void winMissionFour(MissionKit& k) {
    k.play(4);
    k.lm().LevelComplete(0);
    k.advance(2);
    ASSERT_TRUE(k.shown("Panels/Complete Panel"));
    ASSERT_EQ(k.gm().Money(), 4000);
    k.analytics.clear();
}

// A video asked for, loaded and watched to its end, whatever it was asked for.
void watchAVideo(MissionKit& k) {
    k.ads.setRewardedFill(true);
    k.gm().LoadRewardedAdd();
    k.advance(2);
    k.gm().ShowRewardedAdd();
    k.frames(1);
    ASSERT_TRUE(k.ads.finishRewarded());
}

int infoLines(const MissionKit& k, const std::string& start) {
    auto lines = k.logs.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const engine::LogCapture::Line& l) {
        return l.level == engine::LogLevel::Info && l.message.starts_with(start);
    }));
}

TEST(MissionVideos, TheDoubleRewardIsPaidOnceHoweverOftenTheNetworkSaysEarned) {
    MissionKit k;
    winMissionFour(k);
    ASSERT_TRUE(k.ads.rewardedReady());  // asked for at the start, loaded 2 s later
    k.lm().videoAdToDoubleReward();
    k.frames(1);
    ASSERT_TRUE(k.ads.finishRewarded());
    k.ads.reportEarned(k.ads.lastEarned());  // the same frame
    k.frames(1);
    k.ads.reportEarned(k.ads.lastEarned());  // and later, behind the frozen panel
    k.frames(2);
    EXPECT_EQ(k.gm().Money(), 7000);
    EXPECT_EQ(k.text("HUD/Coins"), "7000");
    EXPECT_EQ(k.events(), kDoubled5);
    EXPECT_EQ(infoLines(k, "AdsPlugin: ignoring an earned report for rewarded video 1"), 2);
}

TEST(MissionVideos, ARepeatedReportNeverPaysARequestMadeAfterItsVideo) {
    // The refill asked for while the game is frozen, watched, then asked for again with no
    // video ready: the first video's report coming again must not answer the new request.
    MissionKit k;
    k.play(6);
    k.advance(2);
    k.lm().RewardedRefill();
    k.lm().AddToRefillYes();
    EXPECT_EQ(k.scale(), 0);
    k.frames(1);
    ASSERT_TRUE(k.ads.finishRewarded());
    k.frames(1);
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_EQ(k.scale(), 0);  // the pause panel stays until the player resumes

    k.ads.setRewardedFill(false);
    k.advance(3);  // the next video, asked for as this one opened, does not fill
    k.lm().AddToRefill();
    EXPECT_TRUE(k.gm().healthRewardCheck);
    k.ads.reportEarned(k.ads.lastEarned());
    k.ads.reportEarned(k.ads.lastEarned() + 1);  // a video that never played
    k.frames(2);
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_TRUE(k.gm().healthRewardCheck);
}

TEST(MissionVideos, TheRefillsBarePausePanelGetsItsMenuBackWhenTheVideoEndsOrNeverComes) {
    struct Case {
        const char* name;
        bool videoReady;
        bool watched;  // to its end, else closed early
        bool menuHidden;
        int refills;
    };
    for (const Case c : {Case{"watched", true, true, true, 1}, Case{"closed early", true, false, true, 0},
                         Case{"no video", false, false, false, 0}}) {
        SCOPED_TRACE(c.name);
        MissionKit k;
        k.play(6);
        if (!c.videoReady) k.ads.setRewardedFill(false);
        k.advance(3);
        k.lm().RewardedRefill();
        k.lm().AddToRefillYes();
        EXPECT_TRUE(k.shown("Panels/Pause Panel"));
        EXPECT_EQ(!k.shown("Panels/Pause Panel/Frame/Menu"), c.menuHidden);
        k.frames(1);
        if (c.videoReady) {
            ASSERT_TRUE(c.watched ? k.ads.finishRewarded() : k.ads.closeShowing());
        }
        k.frames(1);
        // Whatever happened, the player can resume; the game waits for them, frozen.
        EXPECT_TRUE(k.shown("Panels/Pause Panel/Frame/Menu"));
        EXPECT_EQ(k.scale(), 0);
        EXPECT_EQ(k.framework.refills, c.refills);
        EXPECT_EQ(k.gm().healthRewardCheck, c.refills == 0) << "an unwatched refill stays asked for";
    }
}

TEST(MissionVideos, AVideoClosedEarlyPaysNothingAndTheButtonStillOffersTheReward) {
    MissionKit k;
    winMissionFour(k);
    k.lm().videoAdToDoubleReward();
    k.frames(1);
    ASSERT_TRUE(k.ads.closeShowing());
    k.frames(2);
    EXPECT_EQ(k.gm().Money(), 4000);
    EXPECT_TRUE(k.gm().doubleRewardCheck);
    EXPECT_TRUE(k.shown("Panels/Complete Panel/Double Reward Button"));
    EXPECT_TRUE(k.events().empty());

    k.advance(2);  // the next video, asked for as the first opened
    k.lm().videoAdToDoubleReward();
    k.frames(1);
    ASSERT_TRUE(k.ads.finishRewarded());
    k.frames(1);
    EXPECT_EQ(k.gm().Money(), 7000);
    EXPECT_EQ(k.events(), kDoubled5);
}

// The double reward belongs to a won mission. Left pending (no video was ready, or the
// video's report came after the player moved on), it stays pending but must not pay the next
// mission's reward for a video watched for nothing, nor freeze that mission.
TEST(MissionVideos, ADoubleRewardLeftOnOnePanelIsNotPaidInTheNextMission) {
    struct Case {
        const char* name;
        bool videoShowing;  // the player moved on while the video was still playing
    };
    for (const Case& c : {Case{"no video was ready", false}, Case{"its report came late", true}}) {
        SCOPED_TRACE(c.name);
        MissionKit k;
        if (!c.videoShowing) k.ads.setRewardedFill(false);
        winMissionFour(k);
        k.lm().videoAdToDoubleReward();
        k.frames(1);
        ASSERT_EQ(k.ads.rewardedShowing(), c.videoShowing);
        EXPECT_TRUE(k.gm().doubleRewardCheck);

        k.play(5);  // the next mission
        EXPECT_TRUE(k.gm().doubleRewardCheck);
        if (c.videoShowing) {
            ASSERT_TRUE(k.ads.finishRewarded());
        } else {
            // A video watched here for nothing in particular.
            watchAVideo(k);
        }
        k.frames(1);
        EXPECT_EQ(k.gm().Money(), 4000);
        EXPECT_EQ(k.text("HUD/Coins"), "4000");
        EXPECT_TRUE(k.events().empty());
        EXPECT_TRUE(k.gm().doubleRewardCheck);
        EXPECT_EQ(infoLines(k, "Rewarded video: the pending double reward has nothing to grant it here"), 1);
        k.advance(1);
        EXPECT_EQ(k.scale(), 1);  // the mission runs on
    }
}

TEST(MissionVideos, ARefillAskedForWithNoVideoIsGrantedByTheNextVideoOfAMission) {
    MissionKit k;
    k.ads.setRewardedFill(false);
    k.play(6);
    k.lm().AddToRefill();
    k.play(6);  // played again
    EXPECT_TRUE(k.gm().healthRewardCheck);
    watchAVideo(k);
    k.frames(1);
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_FALSE(k.gm().healthRewardCheck);
}

}  // namespace
