#pragma once
// A world with physics, navigation, the framework's kinds and the arena's hook recorder,
// and builders for the player, enemies and level pieces. Frames are 0.02 s: one fixed
// step each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/navigation_system.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/world.hpp"
#include "fps/arena_mission_recorder.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/level_fade.hpp"
#include "fps/player_controller.hpp"
#include "fps/props.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_effects.hpp"
#include "fps/weapon_list.hpp"

namespace fpstest {

struct PlayerParts {
    engine::SceneObject* root = nullptr;
    fps::PlayerController* pc = nullptr;
    engine::SceneObject* eye = nullptr;
    fps::WeaponList* weapons = nullptr;
    fps::Gun* gun = nullptr;      // slot 20, owned and drawn
    fps::Gun* spare = nullptr;    // slot 21, not owned
    fps::Torch* torch = nullptr;  // slot 14, not owned
    engine::SceneObject* torchLight = nullptr;
    engine::ui::Label* label = nullptr;
    engine::ui::Image* bar = nullptr;
    engine::SceneObject* popUp = nullptr;
    engine::SceneObject* fade = nullptr;
    fps::LevelFade* levelFade = nullptr;
    fps::WeaponEffects* effects = nullptr;
};

struct EnemyParts {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* head = nullptr;
    fps::EnemyBodyReceiver* body = nullptr;
    fps::EnemyAI* ai = nullptr;
    fps::EnemyAttack* attack = nullptr;
    engine::NavAgent* agent = nullptr;
};

struct Kit {
    Kit();
    ~Kit();

    engine::World world{engine::WorldConfig{SS_CONTENT_DIR, 11}};
    engine::NavigationSystem nav{world};
    engine::physics::PhysicsWorld& physics = engine::physics::PhysicsWorld::of(world);
    fps::ArenaMissionRecorder* mission = nullptr;

    static constexpr double kStep = 0.02;
    void frames(int n = 1);
    // Frames until the condition holds; false when `limit` frames pass first.
    template <class F>
    bool until(F done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frames();
        }
        return done();
    }

    // Recorded hooks without their frame numbers.
    std::vector<std::string> hooks() const;
    // The frame a hook (its nth call) came in; -1 when it has not.
    long hookFrame(const std::string& name, int nth = 0) const;

    engine::SceneObject& box(const std::string& name, engine::Vec3 at, engine::Vec3 size, int layer = 0);
    // A static 60 x 1 x 60 floor with its top at y = 0.
    engine::SceneObject& floor();
    PlayerParts player(engine::Vec3 at, float yaw = 0);
    EnemyParts enemy(const std::string& name, engine::Vec3 at, float yaw = 0);
    // A trigger box with that tag.
    engine::SceneObject& zone(const std::string& name, const std::string& tag, engine::Vec3 at, engine::Vec3 size);
    fps::ObjectPool& pool();
};

::testing::AssertionResult near(engine::Vec3 a, engine::Vec3 b, float tolerance);

}  // namespace fpstest
