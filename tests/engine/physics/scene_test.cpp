/*
 * Loads scenes by name and checks what physics makes of them: which colliders and bodies take
 * part, where rays hit, which trigger reports arrive and how a bad field is refused. Each test
 * asks for its scene and runs one frame before it looks at the result.
 */
#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::SceneObject;
using engine::Vec3;
using Lines = std::vector<std::string>;

namespace {

TEST_F(PhysicsTest, CollidersAndBodiesLoadedFromASceneFileWork) {
    world.loadScene("Physics Room");
    steps();
    ASSERT_EQ(world.sceneName(), "Physics Room");
    EXPECT_EQ(physics.colliderCount(), 5u);  // "Off" starts switched off
    EXPECT_EQ(physics.bodyCount(), 1u);
    EXPECT_FALSE(world.findPath("Off")->get<BoxCollider>()->inWorld());

    // The mesh ramp rises from y 0 to 1 across x 4..6; the post's centre lifts it.
    auto ramp = physics.raycast({5.5f, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(ramp);
    EXPECT_EQ(ramp->object->name(), "Ramp");
    // The ramp climbs 1 over 2 units of x, so at x = 5.5 its surface is at (5.5 - 4) / 2 = 0.75.
    EXPECT_NEAR(ramp->point.y, 0.75f, 1e-4f);
    auto post = physics.raycast({0, 5, 5}, {0, -1, 0});
    ASSERT_TRUE(post);
    EXPECT_EQ(post->object->name(), "Post");
    EXPECT_NEAR(post->point.y, 2, 1e-4f);
    // The crate's layer came from the file too.
    EXPECT_EQ(physics.overlapSphere({0, 5, 0}, 1, layerBit(13)).size(), 1u);

    steps(150);
    EXPECT_EQ(lines(), (Lines{"enter Zone Crate", "enter Crate Zone", "leave Zone Crate", "leave Crate Zone"}));
    EXPECT_NEAR(world.findPath("Crate")->position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsTest, ABadColliderFieldInASceneFileIsRefusedNamingFileObjectAndField) {
    std::string error;
    // A refused load reports through this callback, so the text is kept for the checks after the
    // frame.
    world.onSceneLoadFailed = [&](const std::string&, const std::string& e) { error = e; };
    world.loadScene("Bad Collider");
    steps();
    EXPECT_NE(error.find("Bad Collider.json"), std::string::npos) << error;
    EXPECT_NE(error.find("'Ball'"), std::string::npos) << error;
    EXPECT_NE(error.find("SphereCollider.radius"), std::string::npos) << error;
    // The refusal leaves no collider of the scene behind.
    EXPECT_EQ(physics.colliderCount(), 0u);
}

}  // namespace
