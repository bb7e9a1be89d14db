#pragma once
// A world with physics, a journal of trigger reports, and builders for test scenes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/world.hpp"

namespace physics_test {

struct Journal {
    std::vector<std::string> lines;
};

// Writes "enter <self> <other>" and "leave <self> <other>" for every report it hears.
class Listener : public engine::Script {
    ENGINE_KIND(Listener)
protected:
    void onTriggerEnter(engine::SceneObject& other) override;
    void onTriggerLeave(engine::SceneObject& other) override;
};

// A world with physics and helpers; PhysicsTest is the gtest fixture over it, and tables
// of cases make one per case.
struct Sandbox {
    Journal journal;  // outlives the world, whose teardown may still report
    engine::World world{engine::WorldConfig{TESTS_PHYSICS_CONTENT, 7}};
    engine::physics::PhysicsWorld& physics = engine::physics::PhysicsWorld::of(world);

    Sandbox();
    // Frames of one fixed step each.
    void steps(int n = 1);
    std::vector<std::string>& lines() { return journal.lines; }

    engine::SceneObject& object(const std::string& name, engine::Vec3 at, int layer = 0);
    engine::physics::BoxCollider& box(const std::string& name, engine::Vec3 at, engine::Vec3 size = {1, 1, 1},
                                      int layer = 0);
    engine::physics::SphereCollider& sphere(const std::string& name, engine::Vec3 at, float radius, int layer = 0);
    // A static 40 x 1 x 40 floor whose top is at y = 0.
    engine::physics::BoxCollider& floor();
    Listener& listen(engine::SceneObject& o) { return o.add<Listener>(); }
};

struct PhysicsTest : ::testing::Test, Sandbox {};

// Approximate vector comparison for physics results.
::testing::AssertionResult near(engine::Vec3 a, engine::Vec3 b, float tolerance);

}  // namespace physics_test
