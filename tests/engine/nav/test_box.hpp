#pragma once
// A solid box of static level geometry, for navigation tests that can't wait for colliders.

#include "engine/component.hpp"
#include "engine/geometry.hpp"
#include "engine/math.hpp"

namespace navtest {

// Twelve triangles of an axis-aligned box, turning counter-clockwise seen from outside.
void appendBox(engine::TriangleMesh& out, engine::Vec3 center, engine::Vec3 size);

class TestBox : public engine::Script, public engine::StaticGeometry {
    ENGINE_KIND(TestBox)
public:
    engine::Vec3 size{1, 1, 1};  // in the object's space, centred on its origin
    bool solid = true;           // false: a trigger, no geometry
    bool brokenIndices = false;  // names a vertex it never added

    bool isStaticGeometry() const override { return solid; }
    void appendWorldTriangles(engine::TriangleMesh& out) const override;
};

}  // namespace navtest
