#pragma once
// The one object that joins the game to the shooter framework: the mission controller's
// port and the hazards' links, both over the framework's real components. The app puts
// one in every run's services before the first scene loads.

#include "game/hazards/links.hpp"
#include "game/mission/fps_mission_framework.hpp"
#include "game/mission/mission_framework.hpp"

namespace game {

class FrameworkBridge final : public MissionFramework, public hazards::FpsLinks {
public:
    explicit FrameworkBridge(engine::World& world) : world_(world), mission_(world) {}

    // --- The mission controller's port --------------------------------------------
    void handOverWeapon(engine::SceneObject& weaponList, int slot) override;
    int huntPlayerWithAllEnemies() override;
    void killAllEnemies() override;
    void armSpawnedEnemy(engine::SceneObject& enemy, const SpawnedEnemyStats& stats) override;
    void refillPlayerHealth() override;

    // --- The hazards' links -------------------------------------------------------
    void explosionEffect(engine::Vec3 at) override;
    bool damageEnemyBody(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) override;
    bool damageEnemyHitZone(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) override;
    bool damagePlayer(engine::SceneObject& o, float amount) override;
    bool damageBreakableProp(engine::SceneObject& o, float amount) override;
    bool damageExplosiveProp(engine::SceneObject& o, float amount) override;
    bool damageHangingProp(engine::SceneObject& o, float amount) override;
    void returnDecals(engine::SceneObject& o) override;
    void dropArrows(engine::SceneObject& o) override;
    void setWeaponOwned(engine::Component& weapon, bool owned) override;

    // Puts one in the world's services as both ports, kept for as long as the world lives.
    static FrameworkBridge& install(engine::World& world);

private:
    engine::World& world_;
    FpsMissionFramework mission_;  // the controller's operations as the framework does them
};

}  // namespace game
