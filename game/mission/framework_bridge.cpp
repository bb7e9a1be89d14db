#include "game/mission/framework_bridge.hpp"

#include <memory>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "fps/damage.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/player_controller.hpp"
#include "fps/props.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_effects.hpp"

namespace game {

namespace {

// Blasts push away from where they went off; a blast at the target's own centre has no side.
engine::Vec3 awayFrom(engine::SceneObject& o, engine::Vec3 origin) {
    const engine::Vec3 d = o.position() - origin;
    return d.length() > 0 ? d.normalized() : engine::Vec3{0, 0, 0};
}

fps::Damage blast(engine::SceneObject& o, float amount, engine::Vec3 origin) {
    return {.amount = amount, .direction = awayFrom(o, origin), .from = origin, .explosion = true};
}

}  // namespace

void FrameworkBridge::handOverWeapon(engine::SceneObject& weaponList, int slot) {
    mission_.handOverWeapon(weaponList, slot);
}
int FrameworkBridge::huntPlayerWithAllEnemies() { return mission_.huntPlayerWithAllEnemies(); }
void FrameworkBridge::killAllEnemies() { mission_.killAllEnemies(); }
void FrameworkBridge::armSpawnedEnemy(engine::SceneObject& enemy, const SpawnedEnemyStats& stats) {
    mission_.armSpawnedEnemy(enemy, stats);
}
void FrameworkBridge::refillPlayerHealth() { mission_.refillPlayerHealth(); }

void FrameworkBridge::explosionEffect(engine::Vec3 at) {
    fps::WeaponEffects* effects = fps::weaponEffects(world_);
    // The missions leave the player's camera untagged (intro cameras take the view), so the
    // main-camera route finds none; the player's own effects then show it.
    if (!effects)
        if (fps::PlayerController* player = fps::findPlayer(world_)) effects = player->weaponEffects.get();
    if (effects) effects->ExplosionEffect(at);
}

// The mine names which receiver it means; each takes the blast by the framework's one rule.
bool FrameworkBridge::damageEnemyBody(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) {
    if (!o.get<fps::EnemyBodyReceiver>()) return false;
    fps::applyDamage(o, blast(o, amount, attackerPosition));
    return true;
}

bool FrameworkBridge::damageEnemyHitZone(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) {
    if (!o.get<fps::EnemyHitZone>()) return false;
    fps::applyDamage(o, blast(o, amount, attackerPosition));
    return true;
}

bool FrameworkBridge::damagePlayer(engine::SceneObject& o, float amount) {
    if (!o.get<fps::PlayerController>()) return false;
    fps::applyDamage(o, {.amount = amount});
    return true;
}

bool FrameworkBridge::damageBreakableProp(engine::SceneObject& o, float amount) {
    if (!o.get<fps::BreakableProp>()) return false;
    fps::applyDamage(o, {.amount = amount});
    return true;
}

bool FrameworkBridge::damageExplosiveProp(engine::SceneObject& o, float amount) {
    // A prop that is also breakable takes a blow as breakable: go to the explosive itself.
    auto* prop = o.get<fps::ExplosiveProp>();
    if (!prop) return false;
    if (o.get<fps::BreakableProp>())
        prop->ApplyDamage(amount);
    else
        fps::applyDamage(o, {.amount = amount});
    return true;
}

bool FrameworkBridge::damageHangingProp(engine::SceneObject& o, float amount) {
    auto* prop = o.get<fps::HangingProp>();
    if (!prop) return false;
    if (o.get<fps::BreakableProp>() || o.get<fps::ExplosiveProp>())
        prop->ApplyDamage(amount);
    else
        fps::applyDamage(o, {.amount = amount});
    return true;
}

void FrameworkBridge::returnDecals(engine::SceneObject& o) { fps::returnDecals(o); }
void FrameworkBridge::dropArrows(engine::SceneObject& o) { fps::dropArrows(o); }

void FrameworkBridge::setWeaponOwned(engine::Component& weapon, bool owned) {
    // A scene field may name any component; only a weapon of the list can be owned.
    if (auto* w = dynamic_cast<fps::Weapon*>(&weapon)) w->owned = owned;
}

FrameworkBridge& FrameworkBridge::install(engine::World& world) {
    auto bridge = std::make_shared<FrameworkBridge>(world);
    world.services().set<MissionFramework>(bridge.get());
    world.services().set<hazards::FpsLinks>(bridge.get());
    world.adopt(bridge);
    return *bridge;
}

}  // namespace game
