// Leaving the game and coming back, on the shipped scenes: a running mission presses its
// own pause and stays paused until the player resumes; a mission that is frozen, won or in
// its intro, and a cut scene, go on as they were; the menus stop their sound while away.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/mission/level_manager.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

using scenariotest::ContentKit;

// What a change of focus may alter, gathered so that one comparison covers it and a failure prints
// all three values.
struct Look {
    bool pausePanel;
    float timeScale;
    bool listenerPaused;
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << "{pause panel " << l.pausePanel << ", time scale " << l.timeScale << ", listener paused "
              << l.listenerPaused << "}";
}

Look look(ContentKit& k) {
    // The menus and cut scenes may have no level manager; the null test below then reports the
    // pause panel as not shown.
    game::LevelManager* lm = game::LevelManager::Instance();
    return {lm && lm->pausePannel->activeSelf(), k.world.time().scale(), k.audio.listenerPaused()};
}

void intoMission(ContentKit& k, int m) {
    k.start();
    // Set before the scene loads, so that the mission that starts is m.
    k.manager().levelNo = m;
    k.world.loadScene("Game Play");
    k.frames(1);
}

// Mission 2 past its panel, a second into play.
void runningMission(ContentKit& k) {
    intoMission(k, 2);
    k.advance(18.25);
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Mission Pannel/Box/Start Button")).ok());
    k.advance(1);
}

// Pauses brings up the pause panel, stops time and sound, and lasts after the return. Nothing
// leaves the look unchanged throughout. ListenerFollows silences the sound only while the player
// is away.
enum class Effect { Pauses, Nothing, ListenerFollows };

// Each case gets a fresh kit and is looked at four times: before leaving, right after leaving, a
// frame later, and a frame after coming back.
TEST(Focus, LeavingAndComingBackDoesWhatTheScreenUnderThePlayerCallsFor) {
    struct Case {
        const char* what;
        std::function<void(ContentKit&)> setUp;
        Effect effect;
    };
    const Case cases[] = {
        {"a running mission", runningMission, Effect::Pauses},
        {"the slow motion after the last kill",
         [](ContentKit& k) {
             runningMission(k);
             game::LevelManager& lm = *game::LevelManager::Instance();
             // Starts from the kills already counted, so only the missing ones are added: with 2
             // of 5 killed, EnemyDead runs three times.
             for (int i = lm.enemiesKilled; i < lm.enemiesPerLevel[2]; ++i) lm.EnemyDead();
             k.frames(1);
             // Makes sure slow motion is really on; otherwise this case would only repeat the
             // running mission.
             ASSERT_LT(k.world.time().scale(), 1.0f);
         },
         Effect::Pauses},
        {"the mission panel", [](ContentKit& k) { intoMission(k, 2), k.advance(18.25); }, Effect::Nothing},
        {"the complete panel",
         [](ContentKit& k) {
             runningMission(k);
             game::LevelManager::Instance()->LevelComplete(0);
             k.advance(2.5);
             ASSERT_TRUE(k.at("HUD Canvas/Level Complete Pannel").activeSelf());
         },
         Effect::Nothing},
        {"a lost mission before its panel",
         [](ContentKit& k) {
             runningMission(k);
             game::LevelManager::Instance()->LevelFail(1);
             k.advance(0.5);
         },
         Effect::Nothing},
        {"the pause panel", [](ContentKit& k) { runningMission(k), game::LevelManager::Instance()->Pause(); },
         Effect::Nothing},
        {"mission 5's intro", [](ContentKit& k) { intoMission(k, 5), k.advance(2); }, Effect::Nothing},
        {"the starting cut scene", [](ContentKit& k) { k.startIn("Starting CutScene"), k.advance(2); },
         Effect::Nothing},
        {"the main menu", [](ContentKit& k) { k.startIn("Main Menu"), k.advance(1); }, Effect::ListenerFollows},
        {"character selection", [](ContentKit& k) { k.startIn("Character Selection"), k.advance(1); },
         Effect::ListenerFollows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentKit k;
        c.setUp(k);
        const Look before = look(k);
        k.world.setFocused(false);
        // No frame runs between the call and this look, so the change has to happen within
        // setFocused itself.
        const Look away = look(k);
        k.frames(1);
        EXPECT_EQ(look(k), away) << "the frame after leaving";
        k.world.setFocused(true);
        k.frames(1);
        const Look back = look(k);
        switch (c.effect) {
            case Effect::Pauses:
                // The time scale is compared with itself because the slow-motion case enters below
                // 1; only the panel and the listener are really checked here.
                EXPECT_EQ(before, (Look{false, before.timeScale, false}));
                EXPECT_EQ(away, (Look{true, 0, true}));
                EXPECT_EQ(back, away) << "only the player's resume lets the mission go on";
                // Two more seconds show that no delayed resume follows the return.
                k.advance(2);
                EXPECT_EQ(look(k), away);
                break;
            case Effect::Nothing:
                // Compared with the look before leaving, not with fixed values, since these
                // screens differ: the mission panel already holds time at 0, for instance.
                EXPECT_EQ(away, before);
                EXPECT_EQ(back, before);
                break;
            case Effect::ListenerFollows:
                EXPECT_EQ(before, (Look{false, 1, false}));
                EXPECT_EQ(away, (Look{false, 1, true}));
                EXPECT_EQ(back, before);
                break;
        }
        // Only error lines that mention ".focus" count here; the setups may log others.
        for (const std::string& e : k.errorLines()) EXPECT_EQ(e.find(".focus"), std::string::npos) << e;
    }
}

// Leaves and returns without a frame in between, so even the briefest absence must leave the
// mission paused.
TEST(Focus, ResumeAfterComingBackRunsTheMissionAgain) {
    ContentKit k;
    runningMission(k);
    const float left = game::LevelManager::Instance()->countdown->timeLeft;
    k.world.setFocused(false);
    k.world.setFocused(true);
    k.advance(3);
    // Exact equality is meant: three seconds pass in the kit and the countdown may not move at
    // all.
    EXPECT_EQ(game::LevelManager::Instance()->countdown->timeLeft, left) << "the countdown stands while paused";
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Pause Pannel/Content Holder/Box/Resume Button")).ok());
    // Read before any frame runs, so the click alone must hide the panel, restore the time scale
    // to 1 and let the sound go on.
    EXPECT_EQ(look(k), (Look{false, 1, false}));
    k.advance(1);
    EXPECT_LT(game::LevelManager::Instance()->countdown->timeLeft, left);
}

}  // namespace
