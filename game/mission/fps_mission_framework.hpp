#pragma once
// The mission port served by the shooter framework's scene-wide operations. The first
// mission controller of a world installs one unless the world already has a port (tests
// install recording ones).

#include "game/mission/mission_framework.hpp"

namespace game {

class FpsMissionFramework final : public MissionFramework {
public:
    explicit FpsMissionFramework(engine::World& world) : world_(world) {}

    void handOverWeapon(engine::SceneObject& weaponList, int slot) override;
    int huntPlayerWithAllEnemies() override;
    void killAllEnemies() override;
    void armSpawnedEnemy(engine::SceneObject& enemy, const SpawnedEnemyStats& stats) override;
    void refillPlayerHealth() override;

    // Puts one in the world's services, kept for as long as the world lives.
    static void install(engine::World& world);

private:
    engine::World& world_;
};

}  // namespace game
