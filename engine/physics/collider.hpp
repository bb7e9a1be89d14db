#pragma once
// Colliders: the solid shapes and trigger volumes of scene objects.
//
// A collider follows its object's world position, rotation and (lossy) scale; `center`
// is an offset in the object's local space. It takes part in physics while it is enabled
// on an active object; its object's layer is its collision layer for queries.
// With a RigidBody on the same object the first solid collider there is the simulated
// body; any further collider on that object or its children follows it like scenery.
//
// Fields set in scene files are plain members. Changes made by code through the setters
// take effect at once; a field written directly takes effect at the next fixed step.
// Box edges are rounded by at most 4 cm (Bullet's collision margin); faces are exact.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/geometry.hpp"
#include "engine/math.hpp"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::physics {

class PhysicsWorld;
class RigidBody;

namespace detail {
struct ColliderBody;
struct ShapeBuild;
}  // namespace detail

// A collider's shape fields, flattened so a change can be noticed cheaply.
using ShapeParams = std::array<float, 8>;

class Collider : public Component, public StaticGeometry {
public:
    // A base kind: references to "Collider" accept any of the shapes below.
    static constexpr const char* kKind = "Collider";
    static void describe(TypeBuilder<Collider>& t);
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{};

    void setTrigger(bool on);
    void setCenter(Vec3 c);

    // The body moving this collider: an enabled RigidBody on its object or the nearest
    // ancestor that has one; null for scenery.
    RigidBody* attachedRigidBody() const;
    // Registered with the physics world (enabled, active, and a valid shape).
    bool inWorld() const;

    // StaticGeometry: solid, enabled scenery with no rigid body.
    bool isStaticGeometry() const override;
    void appendWorldTriangles(TriangleMesh& out) const override;

protected:
    Collider();
    void onActivate() override;
    void onDeactivate() override;
    // A field changed through a setter: rebuilt before the next query or step.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    // Builds the Bullet shape for this lossy scale; false (with a reason) when it cannot.
    virtual bool buildShape(detail::ShapeBuild& out, Vec3 scale) const = 0;
    // The same shape as triangles around the scaled centre, in the object's axes.
    virtual void appendShapeTriangles(TriangleMesh& out, Vec3 scale) const = 0;
    // The shape fields, compared each fixed step to notice direct writes.
    virtual ShapeParams shapeParams() const = 0;

    std::unique_ptr<detail::ColliderBody> body_;
};

class BoxCollider final : public Collider {
    ENGINE_KIND(BoxCollider)
public:
    Vec3 size{1, 1, 1};
    void setSize(Vec3 s);

private:
    bool buildShape(detail::ShapeBuild& out, Vec3 scale) const override;
    void appendShapeTriangles(TriangleMesh& out, Vec3 scale) const override;
    ShapeParams shapeParams() const override;
};

class SphereCollider final : public Collider {
    ENGINE_KIND(SphereCollider)
public:
    float radius = 0.5f;  // scaled by the largest axis of the lossy scale
    void setRadius(float r);

private:
    bool buildShape(detail::ShapeBuild& out, Vec3 scale) const override;
    void appendShapeTriangles(TriangleMesh& out, Vec3 scale) const override;
    ShapeParams shapeParams() const override;
};

// Upright along the object's y axis; `height` is the whole length, caps included
// (never less than two radii).
class CapsuleCollider final : public Collider {
    ENGINE_KIND(CapsuleCollider)
public:
    float radius = 0.5f;  // scaled by the larger of the x and z scales
    float height = 2.0f;  // scaled by the y scale
    void setRadius(float r);
    void setHeight(float h);

private:
    bool buildShape(detail::ShapeBuild& out, Vec3 scale) const override;
    void appendShapeTriangles(TriangleMesh& out, Vec3 scale) const override;
    ShapeParams shapeParams() const override;
};

// A static triangle mesh in object space (three indices per triangle, counter-clockwise
// seen from outside). It never moves as a simulated body: a RigidBody on its object
// makes it kinematic.
class MeshCollider final : public Collider {
    ENGINE_KIND(MeshCollider)
public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    void setMesh(std::vector<Vec3> v, std::vector<int> i);

private:
    bool buildShape(detail::ShapeBuild& out, Vec3 scale) const override;
    void appendShapeTriangles(TriangleMesh& out, Vec3 scale) const override;
    ShapeParams shapeParams() const override;
    std::uint32_t version_ = 0;
};

}  // namespace engine::physics
