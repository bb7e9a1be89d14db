#pragma once
// A rigid body: makes the first solid collider on its object move under gravity, forces
// and contacts (dynamic), or follow its object's transform while pushing others
// (kinematic). A dynamic body writes its pose back to the object after each fixed step.
// Without a collider on its object it has nothing to move with and does nothing.

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics/types.hpp"

class btRigidBody;

namespace engine::physics {

class Collider;
class PhysicsWorld;

class RigidBody final : public Component {
    ENGINE_KIND(RigidBody)
public:
    float mass = 1;  // kilograms; zero or less behaves as kinematic
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0;             // linear damping per second, 0..1
    float angularDrag = 0.05f;  // angular damping per second, 0..1

    void setMass(float m);
    void setKinematic(bool on);
    void setUseGravity(bool on);

    // Pushes at the centre of mass; kinematic bodies ignore them.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addImpulse(Vec3 impulse) { addForce(impulse, ForceMode::Impulse); }
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A blast at `center`: strength `force` at the centre, falling off linearly to zero
    // at `radius` (measured from the centre to this body's centre of mass) and nothing
    // beyond it. The push points away from a centre moved `upwardsModifier` down, so a
    // positive modifier throws bodies upward. No torque.
    void addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(Vec3 w);

    // The world centre of its collider (its object's position when it has none).
    Vec3 worldCenterOfMass() const;
    // Moving with a collider in the physics world.
    bool isSimulated() const { return body_ != nullptr; }
    bool isSleeping() const;
    void wakeUp();

    bool moves() const { return !isKinematic && mass > 0; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    void changed();

    btRigidBody* body_ = nullptr;  // owned by the collider it drives
    Collider* driver_ = nullptr;
    bool live_ = false;
    // Kept while there is no simulated body, handed over when one is built.
    Vec3 velocity_{};
    Vec3 angularVelocity_{};
};

}  // namespace engine::physics
