/*
 * Checks how the mission countdown writes its label, follows the game's time scale and stops. Each
 * test plays a mission through MissionKit, then sets or reads the Countdown fields directly and
 * steps frames of 1/8 s until the label or the time left can be compared.
 */
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

TEST(Countdown, FormatCapsSecondsAtFiftyNine) {
    struct Case {
        float timeLeft;
        const char* shown;
    };
    // Seconds are rounded, but never up to 60: 119.7 leaves 59.7, which would round to 60 and
    // shows 1:59, while 5.7 over two minutes shows 2:06.
    const Case cases[] = {{119.7f, "1:59"}, {125.7f, "2:06"}, {0.3f, "0:00"},
                          {59.5f, "0:59"},  {60, "1:00"},     {9.5f, "0:10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        MissionKit k;
        k.play(2);  // the label was refreshed on the first frame, before any count
        EXPECT_EQ(k.text("HUD/Time"), "0:00");
        // The next refresh comes 4 frames on; make it meet the case's time.
        k.countdown().timeLeft = c.timeLeft + 4 * static_cast<float>(MissionKit::kStep);
        k.frames(3);
        EXPECT_EQ(k.text("HUD/Time"), "0:00");
        k.frames(1);
        EXPECT_EQ(k.text("HUD/Time"), c.shown);
    }
}

TEST(Countdown, StandsStillAtTimeScaleZeroAndCrawlsInSlowMotion) {
    MissionKit k;
    k.play(2);
    k.untilMissionPanel();
    const float frozen = k.countdown().timeLeft;
    k.advance(10);
    EXPECT_EQ(k.countdown().timeLeft, frozen);
    k.lm().MissionStart();
    k.world.time().setScale(0.01f);
    k.advance(10);
    EXPECT_NEAR(k.countdown().timeLeft, frozen - 0.1f, 1e-4);
}

TEST(Countdown, StoppedLabelKeepsItsLastText) {
    MissionKit k;
    k.play(2);
    k.advance(1);
    const std::string shown = k.text("HUD/Time");
    EXPECT_EQ(shown, "0:59");
    k.lm().LevelComplete(0);
    k.advance(1);
    EXPECT_EQ(k.text("HUD/Time"), shown);
    EXPECT_TRUE(k.countdown().stop);
}

}  // namespace
