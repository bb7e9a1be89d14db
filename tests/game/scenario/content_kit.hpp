#pragma once
// The game kit with every kind the shipped mission and cut-scene scenes name, so they
// load as the game loads them.

#include <string>

#include "engine/nav/navigation_system.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/ui/ui_system.hpp"
#include "fps/framework.hpp"
#include "game/ads/placements.hpp"
#include "game/hazards/kinds.hpp"
#include "game/menus/kinds.hpp"
#include "game/mission/cut_scene_manager.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"
#include "tests/game/game_kit.hpp"

namespace scenariotest {

// The shooter framework as far as the mission start reaches it.
struct RecordingFramework : game::MissionFramework {
    std::vector<int> handedOver;
    void handOverWeapon(engine::SceneObject&, int slot) override { handedOver.push_back(slot); }
    int huntPlayerWithAllEnemies() override { return 0; }
    void killAllEnemies() override {}
    void armSpawnedEnemy(engine::SceneObject&, const game::SpawnedEnemyStats&) override {}
    void refillPlayerHealth() override {}
};

struct ContentKit : gametest::GameKit {
    ContentKit() {
        game::registerCutSceneKinds(world.types());
        game::registerMenuKinds(world.types());  // the screens the cut scenes lead to
        game::registerAdPlacementKinds(world.types());
        engine::physics::registerKinds(world.types());
        engine::render::registerRenderKinds(world.types());
        game::registerMissionKinds(world.types());
        game::hazards::registerKinds(world.types());
        fps::registerKinds(world.types());  // the mission's player and enemies
        world.services().set<game::MissionFramework>(&framework);
    }
    ~ContentKit() { world.clear(); }  // before the framework goes
    // From the splash straight into a scene; the splash's own timer goes with it.
    void startIn(const std::string& scene) {
        start();
        world.loadScene(scene);
        frames(1);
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
    engine::NavigationSystem nav{world};  // the enemies walk the mission's mesh
    RecordingFramework framework;
};

}  // namespace scenariotest
