/*
 * Routes a blow to whatever takes it. The question of who would be hit and the dealing itself
 * share one search, so both follow the same order of takers.
 */
#include "fps/damage.hpp"

#include "engine/world.hpp"  // SceneObject::get
#include "fps/enemy.hpp"
#include "fps/player_controller.hpp"
#include "fps/props.hpp"

namespace fps {

using engine::SceneObject;

namespace {

struct Taker {
    DamageTaker kind = DamageTaker::None;
    EnemyHitZone* zone = nullptr;
    EnemyBodyReceiver* body = nullptr;
    PlayerController* player = nullptr;
};

Taker find(SceneObject& target) {
    // A zone is tried before the parents, because going straight to the body would skip the zone's
    // multiplier.
    if (auto* zone = target.get<EnemyHitZone>()) return {DamageTaker::Enemy, zone};
    for (SceneObject* up = &target; up; up = up->parent()) {
        if (auto* body = up->get<EnemyBodyReceiver>()) return {DamageTaker::Enemy, nullptr, body};
        if (auto* player = up->get<PlayerController>()) return {DamageTaker::Player, nullptr, nullptr, player};
    }
    // Props are matched on the target alone; their parents are not searched.
    if (target.get<BreakableProp>() || target.get<ExplosiveProp>() || target.get<HangingProp>())
        return {DamageTaker::Prop};
    return {};
}

}  // namespace

DamageTaker damageTakerOf(SceneObject& target) { return find(target).kind; }

DamageTaker applyDamage(SceneObject& target, const Damage& blow) {
    const Taker t = find(target);
    if (t.zone) {
        t.zone->ApplyDamage(blow);
    } else if (t.body) {
        t.body->ApplyDamage(blow);
    } else if (t.player) {
        // The player gets only the amount, the attacker and the melee flag; direction and force
        // stop here.
        t.player->ApplyDamage(blow.amount, blow.attacker, blow.melee);
    } else if (t.kind == DamageTaker::Prop) {
        if (auto* breakable = target.get<BreakableProp>())
            breakable->ApplyDamage(blow.amount);
        else if (auto* explosive = target.get<ExplosiveProp>())
            explosive->ApplyDamage(blow.amount);
        else if (auto* hanging = target.get<HangingProp>())
            hanging->ApplyDamage(blow.amount);
    }
    return t.kind;
}

}  // namespace fps
