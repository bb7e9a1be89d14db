#pragma once
// Moves an upright capsule through the level the way a walking character moves:
// collide and slide along solid colliders, step up onto ledges no higher than
// `stepHeight`, follow the ground down steps and slopes, and report whether it stands
// on walkable ground. It moves its object's transform and applies no gravity itself:
// the controller adds its fall to the motion it asks for.
//
// The capsule is centred on the object's position plus `center` (world axes; the
// object's rotation and scale do not turn or stretch it). The object's own colliders,
// and those of its children, never block it; trigger volumes never do either.

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine::physics {

class CharacterMotor final : public Component {
    ENGINE_KIND(CharacterMotor)
public:
    float radius = 0.4f;
    float height = 1.8f;  // caps included
    Vec3 center{0, 0.9f, 0};
    float stepHeight = 0.3f;
    float slopeLimit = 45;    // degrees: steeper ground is a wall
    float skinWidth = 0.02f;  // kept clear of surfaces
    int collisionMask = -1;   // layer bits; -1 collides with every layer

    enum Contact : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };

    // Moves by `motion` (world units, this step's whole displacement) as far as the
    // level allows; returns what it touched (Contact bits).
    unsigned move(Vec3 motion);

    bool isGrounded() const { return grounded_; }
    unsigned contacts() const { return contacts_; }
    Vec3 groundNormal() const { return groundNormal_; }

private:
    struct Attempt {
        Vec3 pos;
        unsigned contacts = None;
        bool grounded = false;
        Vec3 groundNormal{0, 1, 0};
        bool steppedOntoSteep = false;  // the step offset landed it somewhere it cannot stand
    };
    Attempt attempt(Vec3 start, Vec3 motion, float step, float snap) const;
    Vec3 slide(Vec3 from, Vec3 motion, bool sideways, unsigned& contacts) const;
    bool walkable(Vec3 normal) const;

    bool grounded_ = false;
    unsigned contacts_ = None;
    Vec3 groundNormal_{0, 1, 0};
};

}  // namespace engine::physics
