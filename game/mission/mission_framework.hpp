#pragma once
// What the mission controller asks of the shooter framework, as one small port in the
// world's services. The framework (or the app's glue) provides it; tests provide a
// recording one. Keeping the mission behind it lets the controller build and be tested
// before and apart from the framework's own classes.

#include "engine/world.hpp"

namespace engine {
class SceneObject;
}

namespace game {

// Values the bomb mission gives every enemy it spawns.
struct SpawnedEnemyStats {
    bool huntPlayer = true;
    float shootingRange = 3.0f;
    float runSpeed = 4.0f;
    float attackRange = 10.0f;
    float hitPoints = 20.0f;
};

class MissionFramework {
public:
    virtual ~MissionFramework() = default;

    // Marks the weapon in `slot` of the player weapon list owned, then draws it.
    virtual void handOverWeapon(engine::SceneObject& weaponList, int slot) = 0;
    // Sets every active enemy AI of the scene hunting the player; returns how many.
    virtual int huntPlayerWithAllEnemies() = 0;
    // Every enemy body damage receiver dies now, each through the death hook.
    virtual void killAllEnemies() = 0;
    // Gives a freshly spawned enemy (AI, attack and body receiver on its tree) these values.
    virtual void armSpawnedEnemy(engine::SceneObject& enemy, const SpawnedEnemyStats& stats) = 0;
    // The player controller back to 100 hit points, its health bar full and green.
    virtual void refillPlayerHealth() = 0;

    static MissionFramework* of(engine::World& world) { return world.services().find<MissionFramework>(); }
};

}  // namespace game
