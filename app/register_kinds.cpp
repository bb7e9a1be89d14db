#include "app/register_kinds.hpp"

#include "app/demo_kinds.hpp"
#include "engine/reflection.hpp"
#include "engine/render/scene_kinds.hpp"
#include "game/ads/placements.hpp"
#include "game/game_state/kinds.hpp"
#include "game/hazards/kinds.hpp"
#include "game/mission/level_manager.hpp"
#include "game/menus/kinds.hpp"

namespace app {

void registerKinds(engine::TypeRegistry& types) {
    types.of<demo::DemoLabel>();
    types.of<demo::DemoSpinner>();
    types.of<demo::DemoDirector>();
    types.of<demo::DemoKeepAlive>();
    engine::render::registerRenderKinds(types);
    game::hazards::registerKinds(types);
    game::registerMissionKinds(types);
    // The splash and the menu screens it leads to.
    game::registerGameStateKinds(types);
    game::registerMenuKinds(types);
    game::registerAdPlacementKinds(types);
}

}  // namespace app
