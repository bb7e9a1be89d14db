#include "app/automation.hpp"

#include "app/driver.hpp"
#include "app/game_services.hpp"
#include "app/player_commands.hpp"
#include "app/mission_state.hpp"
#include "app/ui_commands.hpp"
#include "app/window_commands.hpp"
#include "engine/render_settings.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/ui_system.hpp"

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
    addWindowCommands(a.commands);
    addUiCommands(a.commands);
    addAdCommands(a.commands);
    addPlayerCommands(a.commands);
    // A player's tap and drag, refused for the reasons the UI system names.
    a.click = [](Driver& d, engine::SceneObject& o) {
        auto* ui = d.world().services().find<engine::ui::UiSystem>();
        if (!ui) throw CommandError("cannot click '" + o.path() + "': this world has no UI system");
        if (auto r = ui->click(&o); !r) throw CommandError("cannot click '" + o.path() + "': " + r.error);
    };
    a.slide = [](Driver& d, engine::SceneObject& o, double value) {
        auto* ui = d.world().services().find<engine::ui::UiSystem>();
        if (!ui) throw CommandError("cannot slide '" + o.path() + "': this world has no UI system");
        if (auto r = ui->slide(&o, static_cast<float>(value)); !r)
            throw CommandError("cannot slide '" + o.path() + "': " + r.error);
    };
    a.setStateContributor("listener", [](Driver&, nlohmann::json& s) {
        s["listenerVolume"] = 1;
        s["listenerPaused"] = false;
    });
    // The audio listener once the run has one, and the game's own state.
    addGameStateContributors(a);
    addPlayerStateContributor(a);
    addMissionStateContributors(a);
    // Ambient colour, fog and light cookies as scripts last set them; absent until a
    // script has set any (the scene's own render settings hold until then).
    a.setStateContributor("render", [](Driver& d, nlohmann::json& s) {
        if (auto* r = engine::RenderState::find(d.world())) s["render"] = r->toJson();
    });
    return a;
}

}  // namespace app
