#pragma once
// Feedback of shots and blasts, and the camera controller through which the game reaches
// it: main camera → CameraController → player object → PlayerController → WeaponEffects.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "fps/sounds.hpp"

namespace fps {

// What one of the player's shots shows, all of it seen from the drawn gun: the hit itself
// is the eye's ray, so where a shot lands never depends on the effects.
struct ShotLook {
    engine::Vec3 muzzle;         // where it is seen to leave
    engine::Vec3 direction;      // the barrel's way
    engine::Vec3 end;            // where its tracer ends: the hit, or as far as the gun reaches
    engine::Vec3 eject;          // the ejection port
    engine::Vec3 ejectVelocity;  // the case's throw
    float floorY = 0;            // the shooter's feet: the case lands there
    bool shell = true;
};

class WeaponEffects : public engine::Script {
    ENGINE_KIND(WeaponEffects)
public:
    // Set by code: what has been shown, for inspection.
    int explosions = 0;
    engine::Vec3 lastExplosion{};
    int impacts = 0;
    int shots = 0;
    engine::Vec3 lastMuzzle{};
    engine::Vec3 lastImpact{};

    // An explosion effect object at `at` (from the object pool's explosion template).
    void ExplosionEffect(engine::Vec3 at);
    // The same where an object stands (scripts, clip events, the automation).
    void ExplodeAt(engine::SceneObject* where);
    // A spark where a shot landed; with what it hit, the particles of that: sparks off
    // metal, dust off stone and wood, a puff of blood off a body.
    void ImpactEffect(engine::Vec3 at, engine::Vec3 normal);
    void impact(engine::Vec3 at, engine::Vec3 normal, Surface surface);
    // Muzzle flash, smoke, tracer and the spent case of a shot.
    void shot(const ShotLook& look);

private:
    void show(const std::string& templateName, const std::string& bareName, engine::Vec3 at, engine::Vec3 facing,
              float lifetime);
};

// On the main camera (tagged "MainCamera"): the player it belongs to.
class CameraController : public engine::Script {
    ENGINE_KIND(CameraController)
public:
    engine::Ref<engine::SceneObject> player;
};

}  // namespace fps
