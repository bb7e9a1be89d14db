/*
 * Checks the triangles that colliders hand out as static level geometry, and which colliders count
 * as such. The first test builds one collider per case, collects its world triangles, and compares
 * their winding and bounds with expected values, then casts a ray to confirm that the physics
 * shape has the same top. The second changes a plain box in one way per case and asks whether it
 * is still static geometry.
 */
#include <algorithm>
#include <functional>

#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::Quat;
using engine::SceneObject;
using engine::TriangleMesh;
using engine::Vec3;

namespace {

struct Bounds {
    // Starts inside out so that the first vertex sets both ends; a mesh without vertices keeps
    // these inverted bounds.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
Bounds boundsOf(const TriangleMesh& m) {
    Bounds b;
    for (Vec3 v : m.vertices) {
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    }
    return b;
}

TEST_F(PhysicsTest, StaticCollidersOfferWorldTrianglesWoundOutwardMatchingWhatBodiesHit) {
    struct Case {
        const char* name;
        // Returns a reference to a collider owned by the sandbox, so it is valid only while that
        // sandbox lives.
        std::function<Collider&(Sandbox&)> make;
        Vec3 inside;  // a point inside the shape, for the winding check
        Vec3 lo, hi;  // expected world bounds
        float tolerance;
        float topY;  // where a ray straight down through `inside` meets the physics shape
    };
    const std::vector<Case> cases = {
        {"box turned a quarter about y",
         [](Sandbox& s) -> Collider& {
             auto& b = s.box("b", {5, 0, 0}, {2, 1, 4});
             // The quarter turn swaps the 2 m and 4 m sides: x spans 5 - 2 to 5 + 2, z spans -1 to
             // 1.
             b.object().setRotation(Quat::euler(0, 90, 0));
             return b;
         },
         {5, 0, 0},
         {3, -0.5f, -1},
         {7, 0.5f, 1},
         1e-4f,
         0.5f},
        {"box scaled with an offset centre",
         [](Sandbox& s) -> Collider& {
             auto& b = s.box("b", {0, 0, 0});
             b.setCenter({1, 0, 0});
             // Scale applies to the centre as well as the size: the centre moves from 1 to 2 and
             // the half width grows from 0.5 to 1, giving x from 1 to 3.
             b.object().setLocalScale({2, 1, 1});
             return b;
         },
         {2, 0, 0},
         {1, -0.5f, -0.5f},
         {3, 0.5f, 0.5f},
         1e-4f,
         0.5f},
        {"sphere under uneven scale stays round",
         [](Sandbox& s) -> Collider& {
             auto& c = s.sphere("s", {0, 2, 0}, 0.5f);
             // The largest axis scale sets the radius for all directions: 0.5 * 3 = 1.5.
             c.object().setLocalScale({1, 3, 1});
             return c;
         },
         {0, 2, 0},
         {-1.5f, 0.5f, -1.5f},
         {1.5f, 3.5f, 1.5f},
         1e-3f,
         3.5f},
        {"capsule, caps included in its height",
         [](Sandbox& s) -> Collider& {
             auto& c = s.object("c", {0, 1, 0}).add<CapsuleCollider>();
             c.setRadius(0.5f);
             // Tip to tip: 1.5 m either side of y = 1. Adding the caps on top would make it 4 m
             // tall.
             c.setHeight(3);
             return c;
         },
         {0, 1, 0},
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 2.5f, 0.5f},
         1e-3f,
         2.5f},
        {"mesh mirrored by its scale keeps facing out",
         [](Sandbox& s) -> Collider& {
             auto& m = s.object("m", {0, 0, 0}).add<MeshCollider>();
             // A tetrahedron, counter-clockwise from outside.
             m.setMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
             // Mirroring one axis reverses the turn of each triangle, so the collider has to swap
             // the order back. The slanted face becomes -x + y + z = 1, which the ray at x = -0.2,
             // z = 0.2 meets at y = 0.6.
             m.object().setLocalScale({-1, 1, 1});
             return m;
         },
         {-0.2f, 0.2f, 0.2f},
         {-1, 0, 0},
         {0, 1, 1},
         1e-5f,
         0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        Collider& col = c.make(s);
        ASSERT_TRUE(col.isStaticGeometry());
        TriangleMesh mesh;
        col.appendWorldTriangles(mesh);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            Vec3 a = mesh.vertices.at(static_cast<std::size_t>(mesh.indices[i]));
            Vec3 b = mesh.vertices.at(static_cast<std::size_t>(mesh.indices[i + 1]));
            Vec3 d = mesh.vertices.at(static_cast<std::size_t>(mesh.indices[i + 2]));
            Vec3 n = engine::cross(b - a, d - a);
            // The normal must point away from the inside point, seen from the triangle's middle.
            // This works because the shapes are convex; a triangle without area gives 0 and fails
            // too.
            EXPECT_GT(engine::dot(n, (a + b + d) / 3 - c.inside), 0) << "triangle " << i / 3 << " faces in";
        }
        Bounds b = boundsOf(mesh);
        EXPECT_TRUE(near(b.lo, c.lo, c.tolerance));
        EXPECT_TRUE(near(b.hi, c.hi, c.tolerance));
        // The physics shape is the same one, transformed the same way.
        auto hit = s.physics.raycast({c.inside.x, 10, c.inside.z}, {0, -1, 0}, 20);
        ASSERT_TRUE(hit);
        // Tighter than the bounds of the round shapes, whose triangles only approximate the
        // surface that the ray hits.
        EXPECT_NEAR(hit->point.y, c.topY, 1e-4f);
    }
}

TEST_F(PhysicsTest, OnlyEnabledSolidSceneryIsStaticGeometry) {
    struct Case {
        const char* name;
        std::function<void(Sandbox&, BoxCollider&)> change;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"plain scenery", [](Sandbox&, BoxCollider&) {}, true},
        {"a trigger", [](Sandbox&, BoxCollider& b) { b.setTrigger(true); }, false},
        {"disabled", [](Sandbox&, BoxCollider& b) { b.setEnabled(false); }, false},
        {"on an inactive object", [](Sandbox&, BoxCollider& b) { b.object().setActive(false); }, false},
        {"with a body", [](Sandbox&, BoxCollider& b) { b.object().add<RigidBody>().setKinematic(true); }, false},
        {"below a body",
         [](Sandbox& s, BoxCollider& b) {
             SceneObject& carrier = s.object("carrier", {});
             // Even a kinematic body on a parent claims the collider, since it can carry it along.
             carrier.add<RigidBody>().setKinematic(true);
             b.object().setParent(&carrier);
         },
         false},
        {"below a disabled body",
         [](Sandbox& s, BoxCollider& b) {
             SceneObject& carrier = s.object("carrier", {});
             // A disabled body claims nothing, so the box below it counts as scenery again.
             carrier.add<RigidBody>().setEnabled(false);
             b.object().setParent(&carrier);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        auto& b = s.box("b", {0, 0, 0});
        c.change(s, b);
        // No step runs between the change and the question, so the answer must reflect the current
        // state.
        EXPECT_EQ(b.isStaticGeometry(), c.expected);
    }
}

}  // namespace
