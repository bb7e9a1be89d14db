#include "engine/physics/character_motor.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/describe.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine::physics {

namespace {
constexpr float kTiny = 1e-5f;
constexpr int kSlideIterations = 4;
constexpr int kPushIterations = 4;
const Vec3 kUp{0, 1, 0};
}  // namespace

ENGINE_DEFINE_KIND(CharacterMotor)
void CharacterMotor::describe(TypeBuilder<CharacterMotor>& t) {
    t.field("radius", &CharacterMotor::radius)
        .field("height", &CharacterMotor::height)
        .field("center", &CharacterMotor::center)
        .field("stepHeight", &CharacterMotor::stepHeight)
        .field("slopeLimit", &CharacterMotor::slopeLimit)
        .field("skinWidth", &CharacterMotor::skinWidth)
        .field("collisionMask", &CharacterMotor::collisionMask);
}

bool CharacterMotor::walkable(Vec3 normal) const {
    return normal.y >= std::cos(slopeLimit * std::numbers::pi_v<float> / 180.0f) - 1e-4f;
}

// Collide and slide: move until something is hit, then carry on along its surface.
Vec3 CharacterMotor::slide(Vec3 pos, Vec3 motion, bool sideways, unsigned& contacts) const {
    PhysicsWorld& pw = PhysicsWorld::of(world());
    const LayerMask mask = maskFromInt(collisionMask);
    Vec3 remaining = motion;
    for (int i = 0; i < kSlideIterations; ++i) {
        const float len = remaining.length();
        if (len < kTiny) break;
        auto hit = pw.sweepCapsule(pos, pos + remaining, radius, height, mask, &object());
        if (!hit) {
            pos += remaining;
            break;
        }
        const Vec3 dir = remaining / len;
        const float travel = std::max(0.0f, hit->distance - skinWidth);
        pos += dir * travel;
        Vec3 n = hit->normal;
        if (sideways && !walkable(n)) {
            // A wall or a slope too steep: slide along it without climbing it.
            Vec3 flat{n.x, 0, n.z};
            if (flat.length() > kTiny) n = flat.normalized();
            contacts |= Sides;
        }
        const Vec3 rest = dir * (len - travel);
        remaining = rest - n * dot(rest, n);
        if (sideways) remaining.y = std::max(0.0f, remaining.y);  // ramps lift, nothing pushes down
    }
    return pos;
}

// Up by the step offset (and any rise), across, then down by the step, the fall and the
// snap that keeps it on the ground.
CharacterMotor::Attempt CharacterMotor::attempt(Vec3 start, Vec3 motion, float step, float snap) const {
    PhysicsWorld& pw = PhysicsWorld::of(world());
    const LayerMask mask = maskFromInt(collisionMask);
    Attempt a;
    Vec3 pos = start;
    const Vec3 sideways{motion.x, 0, motion.z};
    const float rise = std::max(0.0f, motion.y);
    const float fall = std::max(0.0f, -motion.y);

    float lifted = 0;
    if (step + rise > 0) {
        auto hit = pw.sweepCapsule(pos, pos + kUp * (step + rise), radius, height, mask, &object());
        lifted = hit ? std::max(0.0f, hit->distance - skinWidth) : step + rise;
        if (hit && rise > 0) a.contacts |= Above;
        pos.y += lifted;
    }
    const float stepUsed = std::max(0.0f, lifted - rise);

    if (sideways.length() > kTiny) pos = slide(pos, sideways, true, a.contacts);

    const float down = stepUsed + fall + snap;
    if (down > 0) {
        auto hit = pw.sweepCapsule(pos, pos - kUp * down, radius, height, mask, &object());
        const float feet = start.y - height * 0.5f;
        // The nose of a ledge no higher than a step: stood on like the ledge's top.
        const bool ledge = hit && stepUsed > 0 && hit->point.y > feet + 1e-3f && hit->point.y <= feet + step + 1e-3f;
        if (!hit) {
            pos.y -= stepUsed + fall;  // nothing within reach: only the real fall
        } else if (walkable(hit->normal) || ledge) {
            pos.y -= std::max(0.0f, hit->distance - skinWidth);
            a.contacts |= Below;
            a.grounded = true;
            a.groundNormal = walkable(hit->normal) ? hit->normal : kUp;
        } else if (stepUsed > 0) {
            a.steppedOntoSteep = true;
        } else {
            // A ledge's edge or a steep slope: slide down off it, never snap onto it.
            a.contacts |= Below;
            pos = slide(pos, kUp * -fall, false, a.contacts);
        }
    }
    a.pos = pos;
    return a;
}

unsigned CharacterMotor::move(Vec3 motion) {
    PhysicsWorld& pw = PhysicsWorld::of(world());
    const LayerMask mask = maskFromInt(collisionMask);
    Vec3 pos = object().position() + center;

    // Out of anything it was left overlapping (a door closed on it, it was placed badly).
    for (int i = 0; i < kPushIterations; ++i) {
        Vec3 push = pw.capsulePenetration(pos, radius, height, mask, &object());
        if (push.length() < kTiny) break;
        pos += push;
    }

    const bool walking = Vec3{motion.x, 0, motion.z}.length() > kTiny;
    const float snap = grounded_ && motion.y <= 0 ? stepHeight : 0.0f;
    Attempt a = attempt(pos, motion, grounded_ && walking ? stepHeight : 0.0f, snap);
    // Too high or too steep to step onto: walk into it at ground level instead.
    if (a.steppedOntoSteep) a = attempt(pos, motion, 0, snap);

    grounded_ = a.grounded;
    groundNormal_ = a.groundNormal;
    contacts_ = a.contacts;
    object().setPosition(a.pos - center);
    return contacts_;
}

}  // namespace engine::physics
