/*
 * Exercises the ways a mission ends or is interrupted: failing, restarting or leaving for another
 * scene, pausing, muting, and the rewards paid by a watched video. The tests call the
 * LevelManager's handlers directly, then step the kit's frames and compare panels, time scale,
 * audio, analytics events and scenes asked for. A load's one-second wait runs on game time, so
 * leaving must set the scale back to 1 before that wait can pass.
 */
#include "game/game_state/saved_keys.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

TEST(LevelFail, CountdownExpiryFailsOnceAndFreezesASecondLater) {
    MissionKit k;
    k.play(6);
    k.countdown().timeLeft = 0.2f;
    k.frames(2);  // 0.075 left, then below 0
    EXPECT_TRUE(k.countdown().stop);
    EXPECT_EQ(k.countdown().minutes, 0);
    EXPECT_EQ(k.countdown().seconds, 0);
    EXPECT_EQ(k.events(), missiontest::missionEvents("Fail", 7));
    // Seven frames bring the wait to 0.875 s, one short of the panel, so the next frame must both
    // show it and freeze the game.
    k.advance(1 - MissionKit::kStep);
    EXPECT_FALSE(k.shown("Panels/Fail Panel"));
    EXPECT_EQ(k.scale(), 1);
    k.frames(1);
    EXPECT_TRUE(k.shown("Panels/Fail Panel"));
    EXPECT_EQ(k.scale(), 0);
    EXPECT_TRUE(k.audio.listenerPaused());
    EXPECT_EQ(k.count("Level Fail"), 1);
    // Running on after the freeze shows that an expired countdown does not fail the mission again;
    // the events and the log line stay at one set.
    k.lm().Resume();
    k.advance(5);
    EXPECT_EQ(k.events(), missiontest::missionEvents("Fail", 7));
    EXPECT_EQ(k.count("Level Fail"), 1);
}

TEST(LevelFail, AdviceByMissionStageAndGun) {
    struct Case {
        int mission, gun;
        const char* text;
        bool adviceShown;
        const char* picture;
    };
    // The gun decides whether advice is offered: mission 7 offers it with gun 0 but not gun 1, and
    // mission 12 with gun 2 but not gun 3. The text is expected even where the advice is hidden,
    // and mission 20 keeps the scene's own text with no gun shown.
    const Case cases[] = {
        {0, 0, "advice 0", false, "scene-gun"},  {3, 0, "advice 0", true, "shotgun"},
        {4, 1, "advice 0", false, "scene-gun"},  {7, 0, "advice 1", true, "shotgun"},
        {7, 1, "advice 1", false, "scene-gun"},  {12, 2, "advice 2", true, "mp5"},
        {12, 3, "advice 2", false, "scene-gun"}, {17, 2, "advice 3", false, "akm"},
        {17, 4, "advice 3", false, "scene-gun"}, {18, 3, "advice 3", true, "akm"},
        {19, 4, "advice 3", false, "scene-gun"}, {20, 0, "scene advice", true, "scene-gun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + ", gun " + std::to_string(c.gun));
        MissionKit k;
        k.play(c.mission, c.gun);
        k.lm().LevelFail(0);
        k.advance(1);
        ASSERT_TRUE(k.shown("Panels/Fail Panel"));
        EXPECT_EQ(k.text("Panels/Fail Panel/Advice"), c.text);
        EXPECT_EQ(k.shown("Panels/Fail Panel/Advice"), c.adviceShown);
        EXPECT_EQ(k.shown("Panels/Fail Panel/Upgrade Button"), c.adviceShown);
        EXPECT_EQ(k.image("Panels/Fail Panel/Gun").picture(), c.picture);
        // The scene's own picture is a placeholder that stays hidden: a gun shows only when offered.
        EXPECT_EQ(k.shown("Panels/Fail Panel/Gun"), std::string(c.picture) != "scene-gun");
    }
}

TEST(Navigation, RestartsOfMissionZeroShowAnAdOnTheFourthSeventhAndTenth) {
    MissionKit k;
    k.play(0);
    std::vector<int> counts;
    for (int i = 0; i < 10; ++i) {
        k.lm().Restart();
        counts.push_back(k.gm().addIndexLevelRestart);
    }
    // The counter only drops back when the restart showed the ad.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1}));

    // The tenth restart left the counter at 1 and play() does not reset it, so a counted restart
    // would read 2.
    k.play(3);
    k.lm().Restart();
    EXPECT_EQ(k.gm().addIndexLevelRestart, 1);  // other missions leave it alone
}

TEST(Navigation, EveryWayOutRestoresTimeAndAudioAndLoadsItsScene) {
    struct Case {
        const char* button;
        int mission;
        int missions;  // length of levels
        bool won;
        const char* scene;
        int levelNoAfter;
    };
    // Mission indexes start at 0, so with 20 missions index 19 is the last and levelNo must stay
    // there; with 21 the Continue button moves on to 20. Next from the last mission depends on
    // winning, and Continue leads to the weapon selection except on the way into mission 9 and
    // after the last.
    const Case cases[] = {
        {"Restart", 4, 21, false, "Game Play", 4},
        {"Next", 4, 21, false, "Game Play", 5},
        {"Next", 19, 20, true, "Ending CutScene", 19},  // nothing after the last mission
        {"Next", 19, 20, false, "Main Menu", 19},
        {"Continue", 3, 21, true, "Weapon Selection", 4},
        {"Continue", 8, 21, true, "Starting CutScene", 9},
        {"Continue", 19, 21, true, "Weapon Selection", 20},
        {"Continue", 19, 20, true, "Ending CutScene", 19},
        {"Home", 4, 21, false, "Main Menu", 4},
        {"buyUpgradedWeaponButtonClicked", 4, 21, false, "Weapon Selection", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " after mission " + std::to_string(c.mission));
        MissionKit k;
        k.play(c.mission);
        // Resizing the list sets where the campaign ends without needing another scene.
        k.lm().levels.resize(static_cast<std::size_t>(c.missions));
        if (c.won) k.lm().LevelComplete(0);
        k.advance(2);
        // Pausing first gives the checks below something to undo: time at 0 and the listener
        // paused.
        k.lm().Pause();
        k.lm().call(c.button);
        EXPECT_EQ(k.scale(), 1);
        EXPECT_FALSE(k.audio.listenerPaused());
        EXPECT_EQ(k.gm().levelNo, c.levelNoAfter);
        EXPECT_TRUE(k.loadingShown());
        k.advance(1);  // the load is asked a second later and happens the frame after
        EXPECT_TRUE(k.scenesAsked.empty());
        k.frames(1);
        EXPECT_EQ(k.scenesAsked, std::vector<std::string>{c.scene});
    }
}

// The second a load waits is game time: a step of the mission coming due meanwhile must
// not freeze it and leave the player on the loading panel for good.
TEST(Navigation, NothingTheMissionLeftPendingFreezesTheLoad) {
    struct Case {
        const char* name;
        void (*before)(MissionKit&);
        const char* button;
        const char* scene;
    };
    const Case cases[] = {
        {"the mission panel half a second from due",
         [](MissionKit& k) {
             k.play(0);  // the first tutorial: the mission panel 16 s in
             k.advance(15.5);
             k.lm().Pause();
         },
         "Home", "Main Menu"},
        {"the pause that shows a double reward's coins",
         [](MissionKit& k) {
             k.play(4);
             k.lm().LevelComplete(0);
             k.advance(2);
             k.lm().videoAdToDoubleReward();
             k.frames(1);
             // A failed ASSERT returns from this lambda alone, so the loop below would still press
             // the button and compare.
             ASSERT_TRUE(k.ads.finishRewarded());
             k.frames(1);  // paid; the game runs a tenth of a second to show the coins
             ASSERT_EQ(k.scale(), 1);
         },
         "Continue", "Weapon Selection"},
        {"the complete panel still to come",
         [](MissionKit& k) {
             k.play(4);
             k.lm().LevelComplete(0);
             k.advance(1.5);
             k.lm().Pause();
         },
         "Restart", "Game Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionKit k;
        c.before(k);
        k.lm().call(c.button);
        // Nine frames cover the eight of the one-second wait and the one in which the load
        // happens.
        k.advance(1.125);
        EXPECT_EQ(k.scenesAsked, std::vector<std::string>{c.scene});
        EXPECT_EQ(k.scale(), 1);
    }
}

TEST(Pause, FreezesBehindThePanelAndResumeRunsAgain) {
    MissionKit k;
    k.play(2);
    k.untilMissionPanel();  // already frozen by another panel
    k.lm().Pause();
    EXPECT_TRUE(k.shown("Panels/Pause Panel"));
    EXPECT_TRUE(k.shown("Panels/Pause Panel/Frame/Menu"));
    EXPECT_TRUE(k.audio.listenerPaused());
    EXPECT_EQ(k.scale(), 0);
    // Resume sets the scale to 1 and does not go back to the 0 that was in force before the pause.
    k.lm().Resume();
    EXPECT_EQ(k.scale(), 1);
    EXPECT_FALSE(k.audio.listenerPaused());
    EXPECT_FALSE(k.shown("Panels/Pause Panel"));
}

TEST(Sound, TogglesTheMasterVolumeAndItsIcon) {
    struct Case {
        float from;
        float after1;
        const char* icon1;
        float after2;
        const char* icon2;
    };
    // Only full volume is muted: 1 goes to 0, while 0 and 0.5 both go to 1.
    const Case cases[] = {{1, 0, "sound-off", 1, "sound-on"}, {0.5f, 1, "sound-on", 0, "sound-off"}};
    for (const Case& c : cases) {
        MissionKit k;
        k.play(2);
        EXPECT_EQ(k.image("HUD/Sound").shownPicture(), "sound-base");  // untouched until the first toggle
        k.audio.setListenerVolume(c.from);
        k.lm().Sound();
        EXPECT_EQ(k.audio.listenerVolume(), c.after1);
        EXPECT_EQ(k.image("HUD/Sound").shownPicture(), c.icon1);
        k.lm().Sound();
        EXPECT_EQ(k.audio.listenerVolume(), c.after2);
        EXPECT_EQ(k.image("HUD/Sound").shownPicture(), c.icon2);
    }
}

TEST(HealthRefill, AskedFrozenThenGrantedByTheVideo) {
    MissionKit k;
    k.play(6);
    k.advance(2);  // the video asked for at the start has loaded
    k.lm().RewardedRefill();
    EXPECT_EQ(k.scale(), 0);
    EXPECT_TRUE(k.shown("Panels/Rewarded Panel"));
    // Accepting sets the flag that marks what the video is to pay for, and swaps the question for
    // the pause panel without its menu, so the game stays frozen meanwhile.
    k.lm().AddToRefillYes();
    EXPECT_TRUE(k.gm().healthRewardCheck);
    EXPECT_FALSE(k.shown("Panels/Rewarded Panel"));
    EXPECT_TRUE(k.shown("Panels/Pause Panel"));
    EXPECT_FALSE(k.shown("Panels/Pause Panel/Frame/Menu"));
    EXPECT_EQ(k.scale(), 0);
    k.gm().onRewardedVideoCompleted();
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_FALSE(k.gm().healthRewardCheck);
    // The outer parentheses keep the macro from splitting the braced list at its commas; mission
    // index 6 is reported as 7.
    EXPECT_EQ(k.events(), (missiontest::Events{missiontest::group("RefillEnergyLevel7"),
                                               missiontest::withParam("RefillEnergyLevel", "RefillEnergyLevel", "7"),
                                               missiontest::bare("RefillEnergyLevel7")}));
}

TEST(Rewards, OneGrantPerVideoHealthBeforeTheDoubleRewardAndAMissingScreenPassedOver) {
    MissionKit k;
    k.play(4);
    k.lm().LevelComplete(0);
    k.advance(2);
    // With all three flags up, one completion may spend just one of them: health goes first, and
    // the double reward waits for the next call.
    k.gm().healthRewardCheck = true;
    k.gm().doubleRewardCheck = true;
    k.gm().coinsRewardCheck500 = true;  // left from the main menu: nothing here grants it
    const float paid = k.gm().Money();

    k.gm().onRewardedVideoCompleted();
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_EQ(k.gm().Money(), paid);
    EXPECT_FALSE(k.gm().healthRewardCheck);
    EXPECT_TRUE(k.gm().doubleRewardCheck);
    EXPECT_TRUE(k.gm().coinsRewardCheck500);  // passed over and kept for the menu

    k.gm().onRewardedVideoCompleted();
    EXPECT_EQ(k.framework.refills, 1);
    EXPECT_EQ(k.gm().Money(), paid + 3000);
    EXPECT_FALSE(k.gm().doubleRewardCheck);

    // Both mission flags are spent, so a third completion must neither pay nor send an event;
    // clearing first leaves only its own events to see.
    k.analytics.clear();
    k.gm().onRewardedVideoCompleted();
    EXPECT_EQ(k.gm().Money(), paid + 3000);
    EXPECT_TRUE(k.events().empty());
}

}  // namespace
