/*
 * Adds the hazard and scene component types to the type registry, which is how scene files and
 * calls by name find them. A new kind in this folder needs its header included here and its own
 * line in registerKinds.
 */
#include "game/hazards/kinds.hpp"

#include "engine/reflection.hpp"
#include "game/hazards/bomb_diffsuer.hpp"
#include "game/hazards/mine_explosion2.hpp"
#include "game/hazards/scene_utilities.hpp"
#include "game/hazards/trap_trigger.hpp"
#include "game/hazards/tutorial_triggers.hpp"

namespace game::hazards {

void registerKinds(engine::TypeRegistry& types) {
    types.of<BombDiffsuer>();
    types.of<MineExplosion2>();
    types.of<TrapTrigger>();
    types.of<AutoWeaponPickup>();
    types.of<HealthFTU>();
    types.of<EnemyFTU_Handler>();
    types.of<FtuTrigger>();
    types.of<EdgeClimbTriggerActivate>();
    types.of<DestroyDeadEnemy>();
    types.of<UnderWater>();
    types.of<RotateIt>();
    types.of<Patrol>();
    types.of<SmoothFollow>();
    types.of<FPSDisplay>();
}

}  // namespace game::hazards
