#pragma once
// Everything the automation driver can be extended with, in one place: the command table,
// the hooks that tap controls, and the contributors to the state event. standardAutomation()
// is what the game runs with; later subsystems add their parts there.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.hpp"

namespace engine {
class SceneObject;
}

namespace app {

class Driver;

struct Automation {
    using ClickHook = std::function<void(Driver&, engine::SceneObject&)>;
    using SlideHook = std::function<void(Driver&, engine::SceneObject&, double value)>;
    using StateContributor = std::function<void(Driver&, nlohmann::json& state)>;

    CommandTable commands;

    // `click PATH` / `slide PATH VALUE` on an object that exists and is active in the
    // hierarchy; the hook finds the control and throws CommandError when there is none
    // or it is not interactable.
    ClickHook click;
    SlideHook slide;

    // Each adds its fields to the state event, in order (a later one may overwrite).
    std::vector<std::pair<std::string, StateContributor>> state;
    // Replaces the contributor of that name, or adds it at the end.
    void setStateContributor(const std::string& name, StateContributor contributor);
};

// Core commands; click and slide go to the world's engine::ui::UiSystem; the
// "listener" contributor reports volume 1, not paused, until there is an audio listener.
Automation standardAutomation();

}  // namespace app
