#pragma once
// What the missions and hazards ask of the framework across a scene: finding its live
// parts, and the operations the mission controller performs on them.

#include <vector>

#include "engine/math.hpp"

namespace engine {
class Component;
class SceneObject;
class TypeRegistry;
class World;
}  // namespace engine

namespace fps {

class CameraController;
class EnemyAI;
class EnemyBodyReceiver;
class ObjectPool;
class PlayerController;
class WeaponEffects;

// Every framework kind (and the physics, navigation and UI kinds its scenes use).
void registerKinds(engine::TypeRegistry& types);

// Live (active, not being destroyed) instances in the scene and the kept objects.
std::vector<PlayerController*> findPlayers(engine::World& world);
std::vector<EnemyAI*> findEnemyAIs(engine::World& world);
std::vector<EnemyBodyReceiver*> findEnemyBodies(engine::World& world);
// The first live player in scene order; the players' own book answers when it holds just one,
// so a crowd of guards finding him does not walk the scene each time.
PlayerController* findPlayer(engine::World& world);
// The book: every player controller enters it when created and leaves when destroyed.
void enlistPlayer(PlayerController& player);
void dismissPlayer(PlayerController& player);

// The camera controller of the main camera (the active object tagged "MainCamera").
CameraController* mainCameraController(engine::World& world);
// Main camera → camera controller → player → its weapon effects; null where a link is missing.
WeaponEffects* weaponEffects(engine::World& world);
ObjectPool* objectPool(engine::World& world);

// Damage: fps/damage.hpp (applyDamage).

// Bullet holes under `object` (active or not) go back to the pool, inactive.
void returnDecals(engine::SceneObject& object);
// Arrows stuck in `object` drop free.
void dropArrows(engine::SceneObject& object);

// --- The mission controller's operations ------------------------------------------
// Marks the weapon in `slot` of the list on `weaponList` owned and draws it.
bool handOverWeapon(engine::SceneObject& weaponList, int slot);
// Every live enemy AI hunts the player; how many there were.
int huntPlayerWithAllEnemies(engine::World& world);
// Every live enemy body dies now (each through the death hook).
void killAllEnemies(engine::World& world);
// Values for a freshly made enemy (its AI, attack and body receiver, on its tree).
void armEnemy(engine::SceneObject& enemy, bool huntPlayer, float shootingRange, float runSpeed, float attackRange,
              float hitPoints);
// The player back to full health, its bar green and full.
void refillPlayerHealth(engine::World& world);

}  // namespace fps
