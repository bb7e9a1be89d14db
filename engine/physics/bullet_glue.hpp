#pragma once
// Internal to ss_physics: Bullet types behind the public headers, and conversions.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/physics/collider.hpp"

namespace engine::physics::detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

inline Vec3 absScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// A Bullet shape and the storage it points into; the shape is declared last so it goes first.
struct ShapeBuild {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    std::string error;
};

// What a collider is in the Bullet world, and what it was built from.
struct ColliderBody {
    std::uint64_t serial = 0;  // order of entering the physics world; 0 while out of it
    bool dirty = false;        // rebuild before the next query or step

    // Built from:
    ShapeParams params{};
    Vec3 scale{1, 1, 1};
    bool trigger = false;
    RigidBody* drives = nullptr;  // the body this collider is the simulated shape of
    bool kinematic = false;
    bool gravity = true;
    float mass = 0, drag = 0, angularDrag = 0;

    RigidBody* attached = nullptr;  // drives, or the nearest enabled body above it
    Vec3 position{};                // the object's pose last mirrored
    Quat rotation{};

    ShapeBuild shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when `drives` is set
    bool errorLogged = false;
};

}  // namespace engine::physics::detail
