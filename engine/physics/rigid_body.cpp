/*
 * Passes a component's settings, pushes and velocities on to a Bullet body that it borrows and
 * does not own. Activation, deactivation and the setters report to the PhysicsWorld through
 * bodyChanged, and Bullet itself is touched only while body_ is set. Forces and torques also need
 * moves() and otherwise do nothing, while velocities are stored in the component too, so they can
 * be set and read before a body exists.
 */
#include "engine/physics/rigid_body.hpp"

#include "engine/describe.hpp"
#include "engine/physics/bullet_glue.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine::physics {

using detail::fromBt;
using detail::toBt;

ENGINE_DEFINE_KIND(RigidBody)
void RigidBody::describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("useGravity", &RigidBody::useGravity)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag);
}

void RigidBody::onActivate() {
    // Set before the report, so the flag is already current while bodyChanged runs.
    live_ = true;
    PhysicsWorld::of(world()).bodyChanged(*this);
}

void RigidBody::onDeactivate() {
    live_ = false;
    if (auto* pw = PhysicsWorld::find(world())) pw->bodyChanged(*this);
}

// Edits to an inactive body just stay in the fields until onActivate reports it. Writing mass or
// another public field directly skips this report.
void RigidBody::changed() {
    if (live_) PhysicsWorld::of(world()).bodyChanged(*this);
}

void RigidBody::setMass(float m) {
    mass = m;
    changed();
}
void RigidBody::setKinematic(bool on) {
    isKinematic = on;
    changed();
}
void RigidBody::setUseGravity(bool on) {
    useGravity = on;
    changed();
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    if (!body_ || !moves()) return;
    // Bullet does not integrate a sleeping body, so it has to be awake for the push to show.
    body_->activate(true);
    switch (mode) {
        case ForceMode::Force:
            body_->applyCentralForce(toBt(force));
            break;
        case ForceMode::Acceleration:
            // Multiplying by mass cancels Bullet's division by it: 3 m/s² on a 2 kg body is
            // applied as 6 N.
            body_->applyCentralForce(toBt(force * mass));
            break;
        case ForceMode::Impulse:
            body_->applyCentralImpulse(toBt(force));
            break;
        case ForceMode::VelocityChange:
            body_->setLinearVelocity(body_->getLinearVelocity() + toBt(force));
            break;
    }
}

void RigidBody::addTorque(Vec3 torque, ForceMode mode) {
    if (!body_ || !moves()) return;
    body_->activate(true);
    const btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body_->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the inverse tensor gives the inertia in world axes, the rotational match
            // for mass: 0.5 rad/s² about a principal axis with inertia 4 takes a torque of 2.
            body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            body_->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body_->setAngularVelocity(body_->getAngularVelocity() + t);
            break;
    }
}

void RigidBody::addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
    // Measured from where the body is now, even if a script moved it this frame.
    if (auto* pw = PhysicsWorld::find(world())) pw->syncTransforms();
    if (!body_ || !moves() || radius <= 0) return;
    const Vec3 at = worldCenterOfMass();
    const float d = distance(at, center);
    if (d >= radius) return;
    Vec3 dir = (at - (center - Vec3{0, upwardsModifier, 0})).normalized();
    if (dir == Vec3{}) dir = {0, 1, 0};  // right at the (lowered) centre: straight up
    // The falloff uses the distance to the real centre, and only the direction uses the lowered
    // one. With force 100, radius 5 and the body 2 away, the push is 100 * (1 - 0.4) = 60.
    addForce(dir * (force * (1 - d / radius)), mode);
}

Vec3 RigidBody::velocity() const { return body_ ? fromBt(body_->getLinearVelocity()) : velocity_; }

void RigidBody::setVelocity(Vec3 v) {
    velocity_ = v;
    if (!body_ || !moves()) return;
    body_->activate(true);
    body_->setLinearVelocity(toBt(v));
}

Vec3 RigidBody::angularVelocity() const { return body_ ? fromBt(body_->getAngularVelocity()) : angularVelocity_; }

void RigidBody::setAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    if (!body_ || !moves()) return;
    body_->activate(true);
    body_->setAngularVelocity(toBt(w));
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (body_) return fromBt(body_->getCenterOfMassPosition());
    return object().position();
}

bool RigidBody::isSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::wakeUp() {
    if (body_) body_->activate(true);
}

}  // namespace engine::physics
