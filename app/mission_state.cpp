/*
 * Adds the running mission's figures to the state event. The contributor looks up the level
 * manager each time it is called and, with none, leaves the event as it is; fieldsOf copies the
 * named fields through reflection.
 */
#include "app/mission_state.hpp"

#include "app/automation.hpp"
#include "app/driver.hpp"
#include "game/mission/countdown.hpp"
#include "game/mission/level_manager.hpp"

namespace app {

namespace {

// Fields as the reflection reads them, so the event shows what `get` would.
nlohmann::json fieldsOf(const engine::Component& c, std::initializer_list<const char*> names) {
    nlohmann::json out = nlohmann::json::object();
    // The lookup's result is used unchecked, so each name must be a field the component's type
    // knows.
    for (const char* name : names) out[name] = c.type().field(name)->get(c);
    return out;
}

}  // namespace

void addMissionStateContributors(Automation& automation) {
    automation.setStateContributor("mission", [](Driver&, nlohmann::json& s) {
        game::LevelManager* lm = game::LevelManager::Instance();
        if (!lm) return;
        s["levelManager"] = fieldsOf(*lm, {"currentLevel", "levelcompleteFlag", "levelFailFlag", "enemiesKilled",
                                           "noOfEnemiesIns", "detectedFlag", "bombFlag"});
        // Without a countdown the key is left out, not set to null.
        if (game::Countdown* c = lm->countdown.get()) s["countdown"] = fieldsOf(*c, {"timeLeft", "stop"});
    });
}

}  // namespace app
