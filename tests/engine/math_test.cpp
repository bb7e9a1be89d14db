/*
 * Checks rotations, and how an object's world pose combines with its parent's, against values
 * worked out by hand with a small tolerance.
 */
#include <gtest/gtest.h>

#include "tests/engine/probe.hpp"

namespace {

void expectNear(engine::Vec3 a, engine::Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerRoundTripsAndRotatesAsAFirstPersonCameraExpects) {
    // Angles are expected back within 0 to 360: 300 must return as 300, not as -60.
    for (engine::Vec3 e : {engine::Vec3{0, 0, 0}, {30, 0, 0}, {0, 90, 0}, {10, 200, 5}, {300, 45, 350}})
        expectNear(engine::Quat::euler(e).toEuler(), e, 1e-2f);
    // Yaw 90 turns forward (+z) to +x; pitch 90 turns it down.
    expectNear(engine::Quat::euler(0, 90, 0) * engine::Vec3{0, 0, 1}, {1, 0, 0});
    expectNear(engine::Quat::euler(90, 0, 0) * engine::Vec3{0, 0, 1}, {0, -1, 0});
}

TEST(Math, WorldAndLocalTransformsFollowTheParent) {
    testkit::TestWorld t;
    auto& parent = t.world.create("p");
    parent.setPosition({10, 0, 0});
    parent.setEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& child = t.world.create("c", &parent);
    child.setLocalPosition({0, 0, 1});
    // (0, 0, 1) scaled by 2 is (0, 0, 2), yaw 90 turns it to (2, 0, 0), and the parent adds 10.
    expectNear(child.position(), {12, 0, 0});
    child.setPosition({10, 4, 0});
    // The way back: the offset of 4 along y is untouched by yaw and halved by the scale.
    expectNear(child.localPosition(), {0, 2, 0});
    expectNear(child.eulerAngles(), {0, 90, 0});

    // Re-parenting keeps the world pose.
    auto& other = t.world.create("o");
    child.setParent(&other);
    expectNear(child.position(), {10, 4, 0});
    EXPECT_EQ(child.path(), "o/c");
    EXPECT_EQ(other.child(0), &child);
    EXPECT_EQ(parent.childCount(), 0);

    auto& looker = t.world.create("l");
    looker.lookAt({0, 0, -5});
    expectNear(looker.forward(), {0, 0, -1});
}

}  // namespace
