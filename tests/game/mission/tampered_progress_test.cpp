// Saved progress a player could have edited by hand, through the mission's start and
// completion: sound readings, no index out of range, no write the rules forbid.

#include <cmath>
#include <limits>

#include "game/game_state/saved_keys.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

// The largest count the store can hold. Adding one to it would overflow, so it shows whether a
// stage or level count is raised without a check.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Stages below 0 act as 0 and those above 2 as 2, but the stored number is replaced only when a
// tutorial is shown. So -1 becomes 1 after mission 0 shows FTU 1, yet stays -1 after mission 1,
// which has nothing due at stage 0.
TEST(TamperedMission, ATutorialStageOutsideZeroToTwoReadsAsTheNearestStage) {
    struct Case {
        std::int32_t stage;
        int mission;
        const char* panel;  // shown at the start, or none
        double untilPanel;  // scaled seconds to the mission panel
        std::int32_t after;
    };
    const Case cases[] = {
        {7, 0, nullptr, 2, 7},   {kIntMax, 1, nullptr, 2, kIntMax},  // every tutorial shown
        {3, 1, nullptr, 2, 3},   {-1, 0, "FTU 1", 16, 1},            // none shown yet
        {-1, 1, nullptr, 2, -1}, {std::numeric_limits<std::int32_t>::min(), 0, "FTU 1", 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " mission " + std::to_string(c.mission));
        MissionKit k;
        k.store.setInt(game::keys::FTU, c.stage);
        k.play(c.mission);
        for (const char* panel : {"FTU 1", "FTU 2"})
            EXPECT_EQ(k.shown(std::string("Panels/") + panel), c.panel && std::string(c.panel) == panel) << panel;
        EXPECT_EQ(k.untilMissionPanel(), c.untilPanel);
        EXPECT_EQ(k.store.getInt(game::keys::FTU, 0), c.after);
    }
}

// An odd count must survive a win unchanged: kIntMax is not wrapped, 25 is not raised and -3 is
// neither raised nor reset. The win itself still goes through, and its panel opens.
TEST(TamperedMission, ACompletionRaisesNoCountPastTheMissionsAndAnnouncesNoGunForAnOddCount) {
    struct Case {
        std::int32_t unlocked;
        int mission;
        std::int32_t after;
    };
    const Case cases[] = {{kIntMax, 19, kIntMax}, {kIntMax, 4, kIntMax}, {25, 20, 25}, {-3, 0, -3}, {-3, 4, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("unlocked " + std::to_string(c.unlocked) + " mission " + std::to_string(c.mission));
        MissionKit k;
        k.store.setInt(game::keys::UnlockedLevel, c.unlocked);
        k.play(c.mission);
        k.lm().LevelComplete(0);
        k.advance(2);
        EXPECT_TRUE(k.shown("Panels/Complete Panel"));
        EXPECT_FALSE(k.shown("Panels/Complete Panel/New Gun"));
        EXPECT_EQ(k.store.getInt(game::keys::UnlockedLevel, 0), c.after);
        // Looks for the key itself rather than a value, so even a harmless number written for guns
        // 1 to 3 would fail.
        for (int gun = 1; gun <= 3; ++gun) EXPECT_FALSE(k.store.lookup(game::keys::gunUnlocked(gun))) << gun;
    }
}

// A negative, NaN or infinite balance counts as 0, so the win leaves 0 + 3000. At 1e30 the reward
// is far smaller than the gap between neighbouring floats, so the sum is still 1e30 and can be
// compared exactly.
TEST(TamperedMission, TheRewardIsPaidOnABalanceThatReadsAsNoCoinsAndShownWithoutOverflow) {
    struct Case {
        float stored;
        const char* coins;  // the mission screen's label after the win
        float after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-50, "3000", 3000}, {nan, "3000", 3000}, {inf, "3000", 3000}, {-inf, "3000", 3000}, {1e30f, "1E+30", 1e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MissionKit k;
        k.store.setFloat(game::keys::Money, c.stored);
        k.play(4);
        EXPECT_EQ(k.text("HUD/Coins"), c.stored == 1e30f ? "1E+30" : "0");
        k.lm().LevelComplete(0);
        EXPECT_EQ(k.text("HUD/Coins"), c.coins);
        EXPECT_EQ(k.text("Panels/Complete Panel/Reward"), "3000");
        EXPECT_EQ(k.text("Panels/Complete Panel/Double Reward"), "6000");
        // The fallback of -1 matches no expected balance, so a missing key cannot pass.
        EXPECT_EQ(k.store.getFloat(game::keys::Money, -1), c.after);
        for (const std::string& e : k.errors()) EXPECT_EQ(e.find("Money"), std::string::npos) << e;
    }
}

}  // namespace
