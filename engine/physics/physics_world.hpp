#pragma once
// The physics of one world: colliders, rigid bodies, trigger volumes and queries, on
// Bullet. Created on first use (PhysicsWorld::of) and owned by the world, which destroys
// it after its last object.
//
// Each fixed step (0.02 s of scaled time, so never at time scale 0):
//   1. colliders whose object moved, or whose fields changed, are brought up to date;
//   2. the simulation advances one step, gravity (0, -9.81, 0);
//   3. dynamic bodies write their pose back to their objects;
//   4. every trigger's overlaps are computed afresh. Pairs that ended are reported
//      first, then pairs that began, each in the order the colliders entered the world
//      (trigger first). Each report reaches the scripts of both objects, the trigger's
//      object first: World::sendTriggerEnter/Leave(triggerObject, otherObject), then
//      (otherObject, triggerObject). Two overlapping triggers report too, once; so
//      does scenery overlapping a trigger, so scripts test what entered (tag, layer,
//      currentContact()).
// A collider disabled, deactivated or destroyed while inside a trigger reports its
// leave at once (after the report being delivered, if any).
//
// Queries see every change made so far: they bring moved colliders up to date first.
// Layer masks select by the layer of the collider's object (bit n = layer n); trigger
// volumes are skipped unless asked for. Rays started inside a collider do not hit it.

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/types.hpp"
#include "engine/world.hpp"

namespace engine::physics {

class Collider;
class RigidBody;

// Registers the collider, body and motor kinds; scene files naming them need it first.
void registerKinds(TypeRegistry& types);

// The pair being reported, while a trigger step runs.
struct TriggerContact {
    Ref<Collider> trigger;  // the trigger volume (the earlier one when both are)
    Ref<Collider> other;
};

class PhysicsWorld final : public System {
public:
    // The world's physics, created (and its kinds registered) on first use.
    static PhysicsWorld& of(World& world);
    static PhysicsWorld* find(World& world);

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    World& world() const { return world_; }
    Vec3 gravity() const;
    void setGravity(Vec3 g);

    static constexpr float kFar = 10000.0f;  // what "no limit" means for a ray

    // The nearest hit along a ray; `direction` need not be unit length.
    std::optional<Hit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kFar, LayerMask mask = kAllLayers,
                               bool includeTriggers = false);
    // Every collider the ray crosses, nearest first, each once.
    std::vector<Hit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kFar, LayerMask mask = kAllLayers,
                                bool includeTriggers = false);
    // The first hit on the segment from `from` to `to`.
    std::optional<Hit> linecast(Vec3 from, Vec3 to, LayerMask mask = kAllLayers, bool includeTriggers = false);
    // Colliders overlapping the sphere, in the order they entered the world.
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = kAllLayers,
                                         bool includeTriggers = false);
    // The first hit of an upright capsule (`height` caps included) swept from `from` to
    // `to` (its centre). Colliders of `ignore` and its children are passed through, and
    // so is anything the capsule already overlaps at `from` and is not moving into.
    std::optional<Hit> sweepCapsule(Vec3 from, Vec3 to, float radius, float height, LayerMask mask = kAllLayers,
                                    const SceneObject* ignore = nullptr);
    // How far, and along which unit direction, to move an upright capsule at `center`
    // out of the solid colliders it overlaps (zero when it overlaps none).
    Vec3 capsulePenetration(Vec3 center, float radius, float height, LayerMask mask = kAllLayers,
                            const SceneObject* ignore = nullptr);

    // Brings colliders up to date with their objects now; queries do it themselves.
    void syncTransforms();

    // While a trigger report is delivered: its pair; null otherwise.
    const TriggerContact* currentContact() const;

    // Inspection for tests and tools.
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    std::size_t triggerPairCount() const;
    bool overlapping(const Collider& a, const Collider& b) const;  // as of the last trigger step

    void fixedStep(double dt) override;

private:
    friend class Collider;
    friend class RigidBody;
    struct Impl;

    void add(Collider& c);
    void remove(Collider& c);
    void bodyChanged(RigidBody& rb);
    void colliderChanged(Collider& c);
    void updateTriggers();
    void deliverQueuedLeaves();

    World& world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
