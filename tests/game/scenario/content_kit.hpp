#pragma once
// The game kit with every kind the shipped mission and cut-scene scenes name, so they
// load as the game loads them.

#include <string>

#include "engine/physics/physics_world.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ads/placements.hpp"
#include "game/menus/kinds.hpp"
#include "game/mission/cut_scene_manager.hpp"
#include "tests/game/game_kit.hpp"

namespace scenariotest {

struct ContentKit : gametest::GameKit {
    ContentKit() {
        game::registerCutSceneKinds(world.types());
        game::registerMenuKinds(world.types());  // the screens the cut scenes lead to
        game::registerAdPlacementKinds(world.types());
        engine::physics::registerKinds(world.types());
        engine::render::registerRenderKinds(world.types());
    }
    bool blockShown() { return manager().canvas->child(1)->activeSelf(); }
    // Frames until the scene is `scene`: the seconds of game time that took, or -1.
    double secondsUntilScene(const std::string& scene, double limit) {
        for (int n = 1; n * kStep <= limit; ++n) {
            frames(1);
            if (world.sceneName() == scene) return n * kStep;
        }
        return -1;
    }
    engine::ui::UiSystem ui{world};
};

}  // namespace scenariotest
