/*
 * Checks the "state" command of the automation scripts against missions set up in the test kit.
 * The helper runs a script through the same driver and contributors the app uses, collects the
 * event lines it writes as JSON and hands back the last state line. One test brings a mission into
 * a known condition and compares the reported fields; the other shows that both mission sections
 * are left out when no mission runs.
 */
#include <sstream>

#include "app/automation.hpp"
#include "app/driver.hpp"
#include "app/event_stream.hpp"
#include "app/mission_state.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

nlohmann::json stateAfter(MissionKit& k, const std::string& script) {
    std::ostringstream out;
    app::EventStream events(k.world, out);
    app::Automation a = app::standardAutomation();
    // Has to come before the automation is moved into the driver, which takes it over on the next
    // line.
    app::addMissionStateContributors(a);  // replaces the standard one of that name, if there
    app::Driver driver(k.world, k.store, events, std::move(a), MissionKit::kStep);
    EXPECT_EQ(driver.runScript(script), 0) << out.str();
    std::istringstream lines(out.str());
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);)
        if (auto j = nlohmann::json::parse(line); j["type"] == "state") last = j;
    return last;
}

TEST(MissionState, ControllerFieldsAndTheCountdownWhileAMissionRuns) {
    MissionKit k;
    k.play(15, 4);
    k.lm().StartEnemyInsBombLvl();
    k.lm().EnemyDead();
    k.lm().Detected();
    // 42.5 has an exact binary form, so it passes through the JSON text and back and can be
    // compared for equality.
    k.countdown().timeLeft = 42.5f;
    k.lm().LevelFail(1);
    const nlohmann::json s = stateAfter(k, "state");
    // The whole object is compared, so a field that is added, dropped or renamed fails here as
    // well as a wrong value.
    EXPECT_EQ(s["levelManager"], (nlohmann::json{{"currentLevel", 15},
                                                 {"levelcompleteFlag", false},
                                                 {"levelFailFlag", true},
                                                 {"enemiesKilled", 1},
                                                 {"noOfEnemiesIns", 1},
                                                 {"detectedFlag", true},
                                                 {"bombFlag", true}}));
    EXPECT_EQ(s["countdown"], (nlohmann::json{{"timeLeft", 42.5}, {"stop", true}}));
}

TEST(MissionState, NothingWithoutAMission) {
    MissionKit k;
    const nlohmann::json s = stateAfter(k, "state");
    EXPECT_FALSE(s.contains("levelManager"));
    EXPECT_FALSE(s.contains("countdown"));
}

}  // namespace
