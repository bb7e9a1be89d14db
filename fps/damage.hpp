#pragma once
// One way in for every blow the framework deals: bullets, explosions, falling props, a
// guard's shot, the mission's hazards. A blow is described once (`Damage`) and handed to
// `applyDamage`, which finds who takes it by one rule, the same for every source.

#include "engine/math.hpp"

namespace engine {
class SceneObject;
}

namespace fps {

struct Damage {
    float amount = 0;
    engine::Vec3 direction{};  // the way the blow travels: picks the death, pushes the part struck
    engine::Vec3 from{};       // where it came from
    engine::SceneObject* attacker = nullptr;
    bool byPlayer = false;                  // dealt by the player: the enemy hit hunts him
    bool explosion = false;                 // an enemy hit hunts, and falls the way a blast throws him
    bool melee = false;                     // a strike at arm's length (what the player was last hit by)
    engine::SceneObject* struck = nullptr;  // the part hit, pushed by `force` if it moves
    float force = 0;
};

// Who took a blow.
enum class DamageTaker { None, Enemy, Player, Prop };

// Who would take a blow on `target`: a hit zone on it (for its body), else the enemy body
// or the player it belongs to (itself or a parent), else a prop on it (breakable,
// explosive, hanging, in that order).
DamageTaker damageTakerOf(engine::SceneObject& target);
// Deals `blow` to that taker; a hit zone multiplies the amount. None: nothing was dealt.
DamageTaker applyDamage(engine::SceneObject& target, const Damage& blow);

}  // namespace fps
