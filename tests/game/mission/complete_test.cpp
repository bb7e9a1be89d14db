/*
 * Plays missions in the test kit, ends them through the level manager and checks what a win leaves
 * behind: the payment, the unlocked count, the rating and stars, the events and the panel. A win
 * takes effect in two stages. Money, unlock and rating are stored at the call, and the panel
 * follows two seconds later and stops the game's clock. Tests about the panel therefore advance
 * the time first, while tests about stored values read them at once.
 */
#include "engine/ui/button.hpp"
#include "game/game_state/saved_keys.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::bare;
using missiontest::Events;
using missiontest::MissionKit;
using missiontest::withParam;

// The stars are shown or hidden one by one and are numbered from 1, so the number shown is the
// rating in stars.
int stars(MissionKit& k) {
    int n = 0;
    for (int i = 1; i <= 3; ++i) n += k.shown("Panels/Complete Panel/Stars/Star " + std::to_string(i));
    return n;
}

// Mission 7 is reported as number 8, since events count from 1. Its 4500 is paid on the first call
// only, giving 5500 from the starting 1000, and the unlocked count goes from 8 to 9 and no
// further. The events are the exception: each call sends them again.
TEST(LevelComplete, PaysOnceShowsThePanelOnceAndReportsEveryCall) {
    MissionKit k;
    k.store.setInt(game::keys::UnlockedLevel, 8);
    k.play(7);
    k.lm().LevelComplete(0);
    k.lm().LevelComplete(0);
    EXPECT_TRUE(k.countdown().stop);
    EXPECT_EQ(k.gm().Money(), 1000 + 4500);
    EXPECT_EQ(k.store.getInt(game::keys::UnlockedLevel, 0), 9);
    EXPECT_EQ(k.text("Panels/Complete Panel/Reward"), "4500");
    EXPECT_EQ(k.text("Panels/Complete Panel/Double Reward"), "9000");
    EXPECT_EQ(k.text("HUD/Coins"), "5500");
    Events twice = missiontest::missionEvents("Success", 8);
    auto again = missiontest::missionEvents("Success", 8);
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(k.events(), twice);

    // Stops one step short of the two seconds, so the single frame after it is the one that must
    // bring up the panel.
    k.advance(2 - MissionKit::kStep);
    EXPECT_FALSE(k.shown("Panels/Complete Panel"));
    EXPECT_EQ(k.scale(), 1);  // the mission runs on until the panel
    k.frames(1);
    EXPECT_TRUE(k.shown("Panels/Complete Panel"));
    EXPECT_EQ(k.scale(), 0);
    EXPECT_TRUE(k.audio.listenerPaused());
    // Completes once more with the panel up, then lets the clock run well past another two
    // seconds: no second panel may be started and nothing more paid.
    k.lm().LevelComplete(0);
    k.lm().Resume();
    k.advance(3);
    EXPECT_EQ(k.count("Level Complete"), 1);
    EXPECT_EQ(k.gm().Money(), 5500);
}

// The count rises by one only when the mission won is the newest one open, that is when mission +
// 1 equals the count: mission 3 with 4 open gives 5. With 5 open it is a replay, and mission 7
// with 4 open is ahead of the count, so neither changes it. Mission 20 with 21 open does match,
// but 21 is the top.
TEST(LevelComplete, UnlocksOnlyTheHighestMissionAndNeverPastTheLast) {
    struct Case {
        int mission, unlocked, after;
    };
    const Case cases[] = {{3, 4, 5}, {3, 5, 5}, {7, 4, 4}, {0, 0, 0}, {0, 1, 2}, {20, 21, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + " with " + std::to_string(c.unlocked) + " unlocked");
        MissionKit k;
        k.store.setInt(game::keys::UnlockedLevel, c.unlocked);
        k.play(c.mission);
        k.lm().LevelComplete(0);
        EXPECT_EQ(k.store.getInt(game::keys::UnlockedLevel, 0), c.after);
        // The log line is expected once when the count rose and not at all otherwise; the
        // comparison supplies that 1 or 0.
        EXPECT_EQ(k.count("New level unlocked " + std::to_string(c.after)), c.after != c.unlocked);
    }
}

// The lower edge of each band belongs to it: 75 % earns three stars, 50 % two and 25 % one, while
// 24.9 % earns none.
TEST(LevelComplete, StarsByTheShareOfTimeLeftAndTheRatingAsComputed) {
    struct Case {
        float timeLeft;
        int stars;
    };
    // A 60 s limit: 45 s is 75 %, 44.94 s is 74.9 %, 14.94 s is 24.9 %.
    const Case cases[] = {{45, 3}, {44.94f, 2}, {30, 2}, {15, 1}, {14.94f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("time left " + std::to_string(c.timeLeft));
        MissionKit k;
        k.play(12);
        k.countdown().timeLeft = c.timeLeft;
        k.lm().LevelComplete(0);
        EXPECT_EQ(stars(k), c.stars);
        // Compared exactly and not approximately, so the expression keeps the order of dividing
        // first and multiplying second; another order could round to a different float.
        EXPECT_EQ(k.store.getFloat("Level Rating12", -1), c.timeLeft / 60.0f * 100.0f);
    }
}

// With a limit of zero the share of time left would be a division by zero, giving infinity or NaN.
// The stored rating must be a plain 0 instead.
TEST(LevelComplete, NoTimeLimitRatesZeroRatherThanANonNumber) {
    MissionKit k;
    k.play(4);
    k.lm().totalTime = 0;
    k.lm().LevelComplete(0);
    EXPECT_EQ(k.store.getFloat("Level Rating4", -1), 0);
    EXPECT_EQ(stars(k), 0);
}

// The last result counts, not the best: 6 of 60 seconds is a rating of 10, and it replaces the 90.
TEST(LevelComplete, ALowerRatingOverwritesAHigherOne) {
    MissionKit k;
    k.store.setFloat("Level Rating4", 90);
    k.play(4);
    k.countdown().timeLeft = 6;
    k.lm().LevelComplete(0);
    EXPECT_FLOAT_EQ(k.store.getFloat("Level Rating4", -1), 10);
}

// A gun comes with the win that raises the unlocked count to 5, 9 or 13. In the first row the
// count is 4 and mission 3 is won, which makes it 5 and grants gun 1. Winning the same mission
// again leaves the count at 5, so the second round shows the panel without the announcement while
// the key stays 2.
TEST(LevelComplete, GunAnnouncementAtFiveNineAndThirteenOnceEach) {
    struct Case {
        int mission;
        const char* key;
        const char* text;
        const char* name;
        const char* picture;
    };
    const Case cases[] = {
        {4, "Gun1Unlocked", "Congratulations. You Have Unlocked Bruster", "Bruster", "shotgun"},
        {8, "Gun2Unlocked", "Congratulations. You Have Unlocked Mp5", "Mp5", "mp5"},
        {12, "Gun3Unlocked", "Congratulations. You Have Unlocked AKM-47", "AKM-47", "akm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        MissionKit k;
        k.store.setInt(game::keys::UnlockedLevel, c.mission);  // this win raises it to the threshold
        for (int play = 0; play < 2; ++play) {
            k.play(c.mission - 1);
            k.lm().LevelComplete(0);
            k.advance(2);
            ASSERT_TRUE(k.shown("Panels/Complete Panel"));
            EXPECT_EQ(k.shown("Panels/Complete Panel/New Gun"), play == 0) << "play " << play;
            if (play == 0) {
                EXPECT_EQ(k.text("Panels/Complete Panel/New Gun/Text"), c.text);
                EXPECT_EQ(k.text("Panels/Complete Panel/New Gun/Name"), c.name);
                EXPECT_TRUE(k.shown("Panels/Complete Panel/New Gun/Gun"));
                EXPECT_EQ(k.image("Panels/Complete Panel/New Gun/Gun").picture(), c.picture);
            }
            EXPECT_EQ(k.store.getInt(c.key, 1), 2);
        }
        k.lm().closeOfNewGunUnlockedButtonClicked();
        // The panel had stopped the clock; closing the announcement sets it running again.
        EXPECT_EQ(k.scale(), 1);
    }
}

// Starting from 4 the win does reach the threshold of 5, but gun 1 is already owned. Starting from
// 5 it reaches 6, which grants nothing.
TEST(LevelComplete, NoAnnouncementForAGunAlreadyOwnedOrBetweenThresholds) {
    for (int unlockedBefore : {4, 5}) {
        MissionKit k;
        k.store.setInt(game::keys::UnlockedLevel, unlockedBefore);
        if (unlockedBefore == 4) k.store.setInt("Gun1Unlocked", 2);
        k.play(unlockedBefore - 1);
        k.lm().LevelComplete(0);
        k.advance(2);
        EXPECT_TRUE(k.shown("Panels/Complete Panel"));
        EXPECT_FALSE(k.shown("Panels/Complete Panel/New Gun")) << unlockedBefore;
    }
}

// The first payment takes the balance from 1000 to 4000, and the video pays the same 3000 again,
// giving 7000. The flag is set when the video is asked for and cleared once the reward has been
// paid, and the button goes away so the offer cannot be taken twice.
TEST(LevelComplete, DoubleRewardForAVideoPaysTheRewardAgainAndFreezesAfterATenth) {
    MissionKit k;
    k.play(4);
    k.lm().LevelComplete(0);
    k.advance(2);
    ASSERT_EQ(k.gm().Money(), 4000);
    // Drops the events of the win, so the comparison below sees only those sent for the video.
    k.analytics.clear();
    k.lm().videoAdToDoubleReward();
    EXPECT_TRUE(k.gm().doubleRewardCheck);
    k.gm().onRewardedVideoCompleted();
    EXPECT_EQ(k.gm().Money(), 7000);
    EXPECT_EQ(k.text("HUD/Coins"), "7000");
    EXPECT_FALSE(k.shown("Panels/Complete Panel/Double Reward Button"));
    EXPECT_FALSE(k.gm().doubleRewardCheck);
    EXPECT_EQ(k.events(),
              (Events{withParam("VideoForDoubleReward", "VideoForDoubleReward", "5"), bare("VideoForDoubleReward5")}));
    EXPECT_EQ(k.scale(), 1);
    k.frames(1);
    EXPECT_EQ(k.scale(), 0);
}

TEST(LevelComplete, RateUsOpensTheStoreDisablesTheButtonAndPaysNothing) {
    MissionKit k;
    k.play(1);
    k.lm().LevelComplete(0);
    k.advance(2);
    // Read after the mission's reward has been paid, so the comparison at the end would show any
    // coins given for rating.
    const float money = k.gm().Money();
    k.lm().RateUs();
    EXPECT_EQ(k.device.opened, std::vector<std::string>{k.gm().storePageAddress});
    EXPECT_FALSE(k.at("Panels/Complete Panel/Rate Button").get<engine::ui::Button>()->interactable());
    EXPECT_EQ(k.store.getInt(game::keys::RateUsForCoins, 1), 2);
    EXPECT_EQ(k.scale(), 1);
    EXPECT_EQ(k.gm().Money(), money);
}

TEST(LevelComplete, CollectAddsFiveHundredAndClosesTheDialog) {
    MissionKit k;
    k.play(0);
    k.lm().collectButtonClicked();
    EXPECT_EQ(k.gm().Money(), 1500);
    EXPECT_EQ(k.text("HUD/Coins"), "1500");
    EXPECT_FALSE(k.shown("Panels/Complete Panel/Congrats"));
}

// A lost mission is never paid or shown as won, and a won one is never lost.
TEST(LevelComplete, FailureAndCompletionExcludeEachOther) {
    MissionKit k;
    k.store.setInt(game::keys::UnlockedLevel, 3);
    k.play(2);
    // The failure comes first, so the win after it must change nothing: no pay, no unlock and no
    // success events. The three seconds outlast the two-second wait, so a panel that had been
    // scheduled would have appeared.
    k.lm().LevelFail(1);
    k.lm().LevelComplete(0);
    k.advance(3);
    EXPECT_EQ(k.gm().Money(), 1000);
    EXPECT_EQ(k.store.getInt(game::keys::UnlockedLevel, 0), 3);
    EXPECT_TRUE(k.shown("Panels/Fail Panel"));
    EXPECT_FALSE(k.shown("Panels/Complete Panel"));
    EXPECT_EQ(k.events(), missiontest::missionEvents("Fail", 3));

    k.play(2);
    k.lm().LevelComplete(0);
    k.lm().LevelFail(1);  // the death fade ending inside the 2 s before the panel
    k.advance(3);
    EXPECT_TRUE(k.shown("Panels/Complete Panel"));
    EXPECT_FALSE(k.shown("Panels/Fail Panel"));
    EXPECT_EQ(k.events(), missiontest::missionEvents("Success", 3));
}

}  // namespace
