/*
 * Forwards each mission request to the matching fps function, passing the world along where the
 * request concerns the whole scene.
 */
#include "game/mission/fps_mission_framework.hpp"

#include <memory>
#include <stdexcept>

#include "engine/scene_object.hpp"
#include "fps/framework.hpp"

namespace game {

void FpsMissionFramework::handOverWeapon(engine::SceneObject& weaponList, int slot) {
    // A list without that slot is a scene fault; the step that asked stops with it.
    if (!fps::handOverWeapon(weaponList, slot))
        throw std::runtime_error("'" + weaponList.path() + "' has no weapon in slot " + std::to_string(slot));
}

int FpsMissionFramework::huntPlayerWithAllEnemies() { return fps::huntPlayerWithAllEnemies(world_); }

void FpsMissionFramework::killAllEnemies() { fps::killAllEnemies(world_); }

void FpsMissionFramework::armSpawnedEnemy(engine::SceneObject& enemy, const SpawnedEnemyStats& s) {
    fps::armEnemy(enemy, s.huntPlayer, s.shootingRange, s.runSpeed, s.attackRange, s.hitPoints);
}

void FpsMissionFramework::refillPlayerHealth() { fps::refillPlayerHealth(world_); }

void FpsMissionFramework::install(engine::World& world) {
    auto framework = std::make_shared<FpsMissionFramework>(world);
    // Registered under the MissionFramework interface, so callers can look it up without knowing
    // this class. The entry is a bare pointer, so adopt() must take the shared one, or the object
    // would be destroyed when install() returns.
    world.services().set<MissionFramework>(framework.get());
    world.adopt(framework);
}

}  // namespace game
