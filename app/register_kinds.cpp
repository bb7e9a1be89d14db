#include "app/register_kinds.hpp"

#include "app/demo_kinds.hpp"
#include "engine/reflection.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/scene_kinds.hpp"
#include "fps/framework.hpp"
#include "game/ads/placements.hpp"
#include "game/game_state/kinds.hpp"
#include "game/hazards/kinds.hpp"
#include "game/mission/cut_scene_manager.hpp"
#include "game/mission/level_manager.hpp"
#include "game/menus/kinds.hpp"

namespace app {

void registerKinds(engine::TypeRegistry& types) {
    types.of<demo::DemoLabel>();
    types.of<demo::DemoSpinner>();
    types.of<demo::DemoDirector>();
    types.of<demo::DemoKeepAlive>();
    engine::render::registerRenderKinds(types);
    fps::registerKinds(types);
    engine::physics::registerKinds(types);  // colliders and triggers of the mission scenes
    game::hazards::registerKinds(types);
    game::registerMissionKinds(types);
    game::registerCutSceneKinds(types);  // with the animation kinds the mission scenes use
    // The splash and the menu screens it leads to.
    game::registerGameStateKinds(types);
    game::registerMenuKinds(types);
    game::registerAdPlacementKinds(types);
}

}  // namespace app
