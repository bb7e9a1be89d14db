#include "app/automation.hpp"

#include "app/driver.hpp"
#include "engine/scene_object.hpp"

namespace app {

void Automation::setStateContributor(const std::string& name, StateContributor contributor) {
    for (auto& [n, c] : state)
        if (n == name) {
            c = std::move(contributor);
            return;
        }
    state.emplace_back(name, std::move(contributor));
}

Automation standardAutomation() {
    Automation a;
    addCoreCommands(a.commands);
    a.click = [](Driver&, engine::SceneObject& o) {
        throw CommandError("cannot click '" + o.path() + "': buttons come with the UI toolkit");
    };
    a.slide = [](Driver&, engine::SceneObject& o, double) {
        throw CommandError("cannot slide '" + o.path() + "': sliders come with the UI toolkit");
    };
    a.setStateContributor("listener", [](Driver&, nlohmann::json& s) {
        s["listenerVolume"] = 1;
        s["listenerPaused"] = false;
    });
    return a;
}

}  // namespace app
