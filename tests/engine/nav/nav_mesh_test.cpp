#include "engine/nav/nav_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/nav/nav_fixture.hpp"

using engine::NavMesh;
using engine::NavPathStatus;
using engine::Vec3;
using navtest::flatDistance;

namespace {

NavMesh yard() {
    NavMesh mesh;
    EXPECT_TRUE(mesh.build(navtest::yardGeometry())) << mesh.error();
    return mesh;
}

TEST(NavMeshBuild, GeometryWithNothingToStandOnLeavesTheMeshEmpty) {
    struct Case {
        const char* name;
        engine::TriangleMesh geometry;
        const char* error;
    };
    const Case cases[] = {
        {"nothing", {}, "no geometry"},
        {"index out of range", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 5}}, "names vertex 5 of 3"},
        {"index count", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2}}, "multiple of three"},
        {"a wall alone", {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, {0, 1, 2, 0, 2, 3}}, "no walkable surface"},
        // 60 degrees: steeper than the 45 an agent walks up.
        {"a steep ramp",
         {{{0, 0, 0}, {4, 0, 0}, {4, 6.93f, 4}, {0, 6.93f, 4}}, {0, 2, 1, 0, 3, 2}},
         "no walkable surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMesh mesh = yard();
        ASSERT_FALSE(mesh.empty());
        EXPECT_FALSE(mesh.build(c.geometry));
        EXPECT_TRUE(mesh.empty());
        EXPECT_NE(mesh.error().find(c.error), std::string::npos) << mesh.error();
        EXPECT_FALSE(mesh.locate({3, 0, 8}));
        EXPECT_EQ(mesh.plan({3, 0, 8}, {-3, 0, 8}).status, NavPathStatus::Invalid);
    }
}

TEST(NavMesh, LocateSnapsOntoTheSurfaceBelowOrNearby) {
    struct Case {
        const char* name;
        Vec3 point;
        bool found;
        Vec3 expected;
    };
    const Case cases[] = {
        {"above the floor", {3, 1.2f, 8}, true, {3, 0, 8}},
        {"above the high step", {-6, 1.2f, -7}, true, {-6, 0.6f, -7}},
        // The mesh keeps an agent's radius (0.4) from the floor's edge at x = 10.
        {"beyond the edge", {11, 0, 8}, true, {9.6f, 0, 8}},
        {"far beyond the edge", {14, 0, 8}, false, {}},
        {"high in the air", {3, 6, 8}, false, {}},
    };
    NavMesh mesh = yard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::NavLocation at = mesh.locate(c.point);
        ASSERT_EQ(static_cast<bool>(at), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(at.point.x, c.expected.x, 0.25f);
        EXPECT_NEAR(at.point.y, c.expected.y, 1e-4f);  // on the ground, not hovering over it
        EXPECT_NEAR(at.point.z, c.expected.z, 0.25f);
    }
}

TEST(NavMesh, PathsGoAroundObstaclesUpLowStepsAndAsNearAsTheyCan) {
    struct Case {
        const char* name;
        Vec3 from, to;
        NavPathStatus status;
        Vec3 end;         // where the path should end, within 0.3 m flat
        float minLength;  // the path is at least this long
    };
    const Case cases[] = {
        // Straight would be 10 m; past either end of the wall, keeping 0.4 m off it, about 13.4.
        {"around the wall", {-5, 0, 0}, {5, 0, 0}, NavPathStatus::Complete, {5, 0, 0}, 13.0f},
        {"up a 0.3 m step", {6, 0, 0}, {6, 0.3f, -7}, NavPathStatus::Complete, {6, 0.3f, -7}, 6.9f},
        // Too high a step: it ends on the floor at the foot of the step, an agent's radius off.
        {"to the top of a 0.6 m step", {-6, 0, 0}, {-6, 0.6f, -5.5f}, NavPathStatus::Partial, {-6, 0, -4.6f}, 4.0f},
        {"to a cut-off island", {0, 0, 8}, {30, 0, 0}, NavPathStatus::Partial, {9.6f, 0, 0}, 10.0f},
        {"to just off the edge", {0, 0, 8}, {11, 0, 8}, NavPathStatus::Complete, {9.6f, 0, 8}, 9.0f},
        {"to far off the mesh", {0, 0, 8}, {0, 0, 40}, NavPathStatus::Invalid, {}, 0},
        {"from far off the mesh", {0, 0, 40}, {0, 0, 8}, NavPathStatus::Invalid, {}, 0},
    };
    NavMesh mesh = yard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::NavPath path = mesh.plan(c.from, c.to);
        EXPECT_EQ(path.status, c.status);
        if (c.status == NavPathStatus::Invalid) {
            EXPECT_TRUE(path.corners.empty());
            EXPECT_TRUE(mesh.findPath(c.from, c.to).empty());
            continue;
        }
        ASSERT_GE(path.corners.size(), 2u);
        EXPECT_EQ(mesh.findPath(c.from, c.to), path.corners);
        EXPECT_LT(flatDistance(path.corners.front(), c.from), 0.05f);
        EXPECT_LT(flatDistance(path.corners.back(), c.end), 0.3f);
        EXPECT_NEAR(path.corners.back().y, c.end.y, 1e-4f);
        EXPECT_GT(navtest::pathLength(path.corners), c.minLength);
        // No stretch of it cuts through the wall.
        for (std::size_t i = 1; i < path.corners.size(); ++i)
            for (float t = 0; t <= 1; t += 0.01f) {
                Vec3 p = path.corners[i - 1] + (path.corners[i] - path.corners[i - 1]) * t;
                ASSERT_FALSE(navtest::nearWall(p, 0.1f)) << "segment " << i << " at " << p.x << "," << p.z;
            }
    }
}

TEST(NavMesh, LevelsWiderThanATileJoinAcrossTileEdges) {
    engine::TriangleMesh floor;
    navtest::appendBox(floor, {0, -0.5f, 0}, {60, 1, 60});
    NavMesh mesh;
    engine::NavMeshSettings s;
    s.tileCells = 64;  // 12.8 m tiles: 5 x 5 of them
    ASSERT_TRUE(mesh.build(floor, s)) << mesh.error();
    EXPECT_EQ(mesh.tileCount(), 25);
    engine::NavPath path = mesh.plan({-28, 0, -27}, {28, 0, 27});
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    // Open floor: one straight line, with no detour at any tile edge.
    EXPECT_NEAR(navtest::pathLength(path.corners), std::hypot(56.0f, 54.0f), 0.05f);
}

}  // namespace
