#pragma once
// Static level geometry as world-space triangles. Solid colliders offer theirs so the
// navigation mesh is built from exactly what the player collides with.

#include <vector>

#include "engine/math.hpp"

namespace engine {

struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside
};

class StaticGeometry {
public:
    virtual ~StaticGeometry() = default;
    // False for triggers, moving bodies and disabled colliders.
    virtual bool isStaticGeometry() const = 0;
    virtual void appendWorldTriangles(TriangleMesh& out) const = 0;
};

}  // namespace engine
