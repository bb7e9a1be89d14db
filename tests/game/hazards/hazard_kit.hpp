#pragma once
// A game world with a mission controller (only what completion and the weapon hand-over
// read), a recording shooter framework and physics, for the hazard tests.

#include <set>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "game/hazards/links.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"
#include "tests/game/game_kit.hpp"

namespace hazardtest {

// Which objects carry which framework receiver is said by name; every call is noted.
struct RecordingFramework : game::hazards::FpsLinks, game::MissionFramework {
    std::set<std::string> enemyBodies, enemyZones, players, breakables, explosives, hanging;
    std::vector<std::string> calls;
    std::function<void()> onKillAll;

    void explosionEffect(engine::Vec3) override { calls.push_back("explosion"); }
    bool note(const std::set<std::string>& set, const char* what, engine::SceneObject& o, float amount);
    bool damageEnemyBody(engine::SceneObject& o, float a, engine::Vec3) override {
        return note(enemyBodies, "body", o, a);
    }
    bool damageEnemyHitZone(engine::SceneObject& o, float a, engine::Vec3) override {
        return note(enemyZones, "zone", o, a);
    }
    bool damagePlayer(engine::SceneObject& o, float a) override { return note(players, "player", o, a); }
    bool damageBreakableProp(engine::SceneObject& o, float a) override { return note(breakables, "breakable", o, a); }
    bool damageExplosiveProp(engine::SceneObject& o, float a) override { return note(explosives, "explosive", o, a); }
    bool damageHangingProp(engine::SceneObject& o, float a) override { return note(hanging, "hanging", o, a); }
    void returnDecals(engine::SceneObject& o) override { calls.push_back("decals " + o.name()); }
    void dropArrows(engine::SceneObject& o) override { calls.push_back("arrows " + o.name()); }
    void setWeaponOwned(engine::Component& w, bool owned) override {
        calls.push_back("owned " + w.object().name() + (owned ? " true" : " false"));
    }

    void handOverWeapon(engine::SceneObject&, int slot) override {
        calls.push_back("hand over " + std::to_string(slot));
    }
    int huntPlayerWithAllEnemies() override { return 0; }
    void killAllEnemies() override {
        calls.push_back("kill all");
        if (onKillAll) onKillAll();
    }
    void armSpawnedEnemy(engine::SceneObject&, const game::SpawnedEnemyStats&) override {}
    void refillPlayerHealth() override {}

    // Calls starting with prefix.
    std::vector<std::string> with(const std::string& prefix) const;
};

struct HazardKit : gametest::GameKit {
    HazardKit();
    // Over another content folder (the shipped one, for the templates).
    explicit HazardKit(const std::string& contentDir);
    ~HazardKit();

    // A controller for mission `levelNo`, switched off before its first frame so that it
    // only answers calls.
    game::LevelManager& makeMission(int levelNo, int missions = 20);
    // An object tagged "Player" on layer 11 with a capsule moved by a kinematic body.
    engine::SceneObject& makePlayer(engine::Vec3 at);
    engine::SceneObject& box(const std::string& name, engine::Vec3 at, engine::Vec3 size, int layer = 0);
    // Frames of `dt` seconds of unscaled time.
    void step(int n, double dt = 1.0 / 60) { t.frames(n, dt); }
    int successEvents() const;  // mission success analytics events so far
    engine::physics::PhysicsWorld& physics() { return engine::physics::PhysicsWorld::of(world); }

    RecordingFramework fw;
    game::LevelManager* mission = nullptr;
};

}  // namespace hazardtest
