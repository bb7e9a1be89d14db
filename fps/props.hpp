#pragma once
// Props the player's shots and explosions act on, the object pool, bullet-hole decals
// and arrows stuck in objects.

#include <deque>
#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/physics/types.hpp"

namespace fps {

// Breaks when its hit points run out: its colliders go, `brokenObject` shows, and the
// prop is removed `removeAfter` seconds later.
class BreakableProp : public engine::Script {
    ENGINE_KIND(BreakableProp)
public:
    float hitPoints = 10;
    engine::Ref<engine::SceneObject> intactObject;  // hidden when it breaks
    engine::Ref<engine::SceneObject> brokenObject;  // shown when it breaks
    float removeAfter = 3;
    bool broken = false;  // set by code

    void ApplyDamage(float amount);
};

// Explodes when its hit points run out: an explosion effect, damage to everything within
// `explosionRadius` (falling off to nothing at its edge), a push to loose bodies. Other
// explosives caught in it go off at once.
class ExplosiveProp : public engine::Script {
    ENGINE_KIND(ExplosiveProp)
public:
    float hitPoints = 20;
    float explosionRadius = 5;
    float explosionDamage = 150;
    float explosionForce = 10;  // per kilogram of a body at the centre
    int damageMask = -1;        // layers the blast reaches
    bool exploded = false;      // set by code

    void ApplyDamage(float amount);
    void Explode();
};

// Hangs until hit, then drops under gravity. Falling on an enemy's or the player's head
// hurts them once.
class HangingProp : public engine::Script {
    ENGINE_KIND(HangingProp)
public:
    float crushDamage = 200;
    float crushRadius = 0.6f;
    bool dropped = false;  // set by code

    void ApplyDamage(float amount);

protected:
    void onFrame() override;

private:
    bool crushed_ = false;
    float fallen_ = 0;
};

// A holder of reusable objects (decals, effects), kept inactive under it until taken.
class ObjectPool : public engine::Script {
    ENGINE_KIND(ObjectPool)
public:
    std::string decalTemplate;      // the bullet hole; "" for a bare object
    std::string explosionTemplate;  // the explosion effect
    std::string impactTemplate;     // the spark where a shot lands
    int maxDecals = 40;             // beyond it the oldest hole moves to the newest hit

    // An inactive object made from that template (bare when ""), out of the pool, still
    // inactive and under the pool: the caller places and shows it.
    engine::SceneObject& take(const std::string& templateName, const std::string& bareName = "Pooled");
    // Back under the pool, inactive.
    void give(engine::SceneObject& object);

    // A bullet hole on what a shot hit, facing back along the normal, moving with it.
    engine::SceneObject* placeDecal(engine::SceneObject& surface, engine::Vec3 point, engine::Vec3 normal);

    int freeCount() const;

private:
    std::deque<engine::Ref<engine::SceneObject>> decals_;  // placed, oldest first
};

// Marks a bullet hole's holder object.
class BulletHole : public engine::Script {
    ENGINE_KIND(BulletHole)
};

// An effect object that goes back to the pool (or away) after `lifetime` seconds.
class FpsEffect : public engine::Script {
    ENGINE_KIND(FpsEffect)
public:
    float lifetime = 1;

    void Expire();

protected:
    void onActivate() override;
};

// An arrow stuck in an object: a child of it, its rigid body kinematic and its box
// collider a trigger. Dropped, it falls free as something the player can pick up.
class Arrow : public engine::Script {
    ENGINE_KIND(Arrow)
public:
    bool falling = false;

    // Sticks into `target` at `point`, pointing along `direction`.
    void stickInto(engine::SceneObject& target, engine::Vec3 point, engine::Vec3 direction);
    // Detached, non-kinematic, its collider solid, tagged "Usable", falling.
    void Drop();
};

}  // namespace fps
