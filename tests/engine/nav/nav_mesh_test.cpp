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

// What stands across a 20 x 20 m floor between x = -5 and x = 5: walls without thickness,
// doorways an agent fits through or not, a slab too low to walk under.
TEST(NavMesh, ThinWallsNarrowGapsAndLowCeilingsAreRespected) {
    struct Case {
        const char* name;
        void (*add)(engine::TriangleMesh&);
        NavPathStatus status;
        bool crossesAtTheGap;  // across through the gap, |z| < 0.7; else round the wall's end
    };
    // A wall 0.4 m thick along z at x = 0, from edge to edge but for a gap in the middle.
    static const auto wallAcrossFn = [](engine::TriangleMesh& g, float gap) {
        const float side = (20 - gap) / 2;
        navtest::appendBox(g, {0, 1.5f, -10 + side / 2}, {0.4f, 3, side});
        navtest::appendBox(g, {0, 1.5f, 10 - side / 2}, {0.4f, 3, side});
    };
    static const auto thinWall = [](engine::TriangleMesh& g) {
        // A lone quad 3 m high over z in [-4, 4]: no top, no thickness.
        const int base = static_cast<int>(g.vertices.size());
        for (Vec3 v : {Vec3{0, 0, -4}, Vec3{0, 0, 4}, Vec3{0, 3, 4}, Vec3{0, 3, -4}}) g.vertices.push_back(v);
        for (int i : {0, 1, 2, 0, 2, 3}) g.indices.push_back(base + i);
    };
    const Case cases[] = {
        {"a wall with no thickness", [](engine::TriangleMesh& g) { thinWall(g); }, NavPathStatus::Complete, false},
        {"a doorway 1.4 m wide", [](engine::TriangleMesh& g) { wallAcrossFn(g, 1.4f); }, NavPathStatus::Complete, true},
        {"a gap of 0.6 m", [](engine::TriangleMesh& g) { wallAcrossFn(g, 0.6f); }, NavPathStatus::Partial, false},
        // Its underside 1 m up: no headroom under it, and its top is out of a step's reach.
        {"a slab 1 m up across the floor",
         [](engine::TriangleMesh& g) {
             navtest::appendBox(g, {0, 1.05f, 0}, {2, 0.1f, 20});
         },
         NavPathStatus::Partial, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TriangleMesh g;
        navtest::appendBox(g, {0, -0.5f, 0}, {20, 1, 20});
        c.add(g);
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(g)) << mesh.error();
        engine::NavPath path = mesh.plan({-5, 0, 0}, {5, 0, 0});
        EXPECT_EQ(path.status, c.status);
        ASSERT_GE(path.corners.size(), 2u);
        if (c.status == NavPathStatus::Partial) {
            EXPECT_LT(path.corners.back().x, 0.0f) << "it stays on its own side";
            continue;
        }
        // Across x = 0 only where the way is open.
        for (std::size_t i = 1; i < path.corners.size(); ++i) {
            const Vec3 a = path.corners[i - 1], b = path.corners[i];
            if ((a.x < 0) == (b.x < 0)) continue;
            const float z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
            if (c.crossesAtTheGap)
                EXPECT_LT(std::fabs(z), 0.7f - 0.3f);
            else
                EXPECT_GT(std::fabs(z), 4.0f + 0.3f);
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
