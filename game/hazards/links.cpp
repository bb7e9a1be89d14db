/*
 * Looks up the optional FpsLinks service; callers check the result for null.
 */
#include "game/hazards/links.hpp"

#include "engine/world.hpp"

namespace game::hazards {

FpsLinks* fpsLinks(engine::World& world) { return world.services().find<FpsLinks>(); }

}  // namespace game::hazards
