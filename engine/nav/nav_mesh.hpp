#pragma once
// A navigation mesh built from static level geometry, and the path queries agents and
// enemy AI need. Recast builds it and Detour answers the queries (nav_mesh.cpp); where
// they are missing (the browser build) a grid mesh of our own does (nav_mesh_grid.cpp).
// No header of either leaks out of engine/nav, so game code never sees them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.hpp"
#include "engine/math.hpp"

namespace engine {

struct NavMeshSettings {
    // The agent every mesh is built for: a person.
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    float agentClimb = 0.4f;  // the highest step it walks up or down
    float maxSlope = 45.0f;   // degrees
    // Voxel size: finer follows obstacles more closely and builds more slowly.
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    // Large levels are built in square tiles of this many cells a side.
    int tileCells = 128;
    // Half extents of the box around a point in which the nearest mesh point is looked
    // for: a point farther from the mesh than this is "off the mesh".
    Vec3 snapExtents{2.0f, 3.0f, 2.0f};
};

enum class NavPathStatus {
    None,      // nothing asked yet
    Complete,  // ends at the destination (snapped onto the mesh)
    Partial,   // the destination is cut off: ends at the reachable point closest to it
    Invalid,   // the start or the destination is off the mesh: no path
};

struct NavPath {
    NavPathStatus status = NavPathStatus::None;
    // Straight-line corners from the start to the end, both included, on the surface.
    std::vector<Vec3> corners;
    std::uint32_t endPolygon = 0;  // the polygon the last corner lies in
};

// A point on the mesh and the polygon it lies in; polygon 0 means off the mesh.
struct NavLocation {
    std::uint32_t polygon = 0;
    Vec3 point{};
    explicit operator bool() const { return polygon != 0; }
};

// Queries are const but share one search buffer: use a mesh from one thread.
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Replaces the mesh. False, leaving it empty, when the geometry is malformed or has
    // nothing an agent can stand on; error() says why.
    bool build(const TriangleMesh& geometry, const NavMeshSettings& settings = {});
    void clear();
    bool empty() const;
    const std::string& error() const;
    const NavMeshSettings& settings() const;
    int tileCount() const;
    int polygonCount() const;

    // The closest point on the mesh within the snap extents, if any.
    NavLocation locate(Vec3 p) const;
    // Corners of the path between two points; empty when there is none (NavPathStatus::Invalid).
    std::vector<Vec3> findPath(Vec3 from, Vec3 to) const;
    NavPath plan(Vec3 from, Vec3 to) const;
    NavPath plan(const NavLocation& from, Vec3 to) const;
    // Walks from a location straight towards a point, sliding along the mesh's edge
    // rather than leaving it; the result lies on the surface.
    NavLocation moveAlong(const NavLocation& from, Vec3 to) const;
    // Where `to` lies on the mesh, if a straight walk from `from` gets there without
    // meeting the mesh's edge; an empty location otherwise. Much cheaper than a search.
    NavLocation straightTo(const NavLocation& from, Vec3 to) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
