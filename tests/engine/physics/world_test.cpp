#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::SceneObject;
using engine::Vec3;
using Lines = std::vector<std::string>;

namespace {

TEST(PhysicsWorldLifetime, EachWorldGetsItsOwnOnFirstUseAndItGoesWithTheWorld) {
    Journal journal;
    {
        engine::World world;
        world.services().set<Journal>(&journal);
        EXPECT_EQ(PhysicsWorld::find(world), nullptr);
        SceneObject& zone = world.create("zone");
        zone.add<SphereCollider>().setTrigger(true);  // its activation creates the physics
        PhysicsWorld* physics = PhysicsWorld::find(world);
        ASSERT_NE(physics, nullptr);
        EXPECT_EQ(&PhysicsWorld::of(world), physics);

        engine::World other;
        EXPECT_NE(&PhysicsWorld::of(other), physics);

        SceneObject& crate = world.create("crate");
        crate.add<BoxCollider>();
        crate.add<RigidBody>();
        crate.add<Listener>();
        world.frame(engine::Time::kFixedStep);
        ASSERT_EQ(physics->triggerPairCount(), 1u);
        journal.lines.clear();
        // The world goes with a pair open, a body awake and the physics still in use.
    }
    // The zone went first: the crate, still alive then, heard its leave.
    EXPECT_EQ(journal.lines, (Lines{"leave crate zone"}));
}

TEST_F(PhysicsTest, GravityCanBeChangedForBodiesAlreadyFalling) {
    EXPECT_TRUE(near(physics.gravity(), {0, -9.81f, 0}, 1e-6f));
    auto& rb = sphere("ball", {0, 0, 0}, 0.1f).object().add<RigidBody>();
    physics.setGravity({0, 0, 0});
    rb.setVelocity({0, 0, 1});
    steps(50);
    EXPECT_TRUE(near(rb.object().position(), {0, 0, 1}, 1e-4f));
}

}  // namespace
