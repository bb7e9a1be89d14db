#pragma once
// Feedback of shots and blasts, and the camera controller through which the game reaches
// it: main camera → CameraController → player object → PlayerController → WeaponEffects.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"

namespace fps {

class WeaponEffects : public engine::Script {
    ENGINE_KIND(WeaponEffects)
public:
    // Set by code: what has been shown, for inspection.
    int explosions = 0;
    engine::Vec3 lastExplosion{};
    int impacts = 0;

    // An explosion effect object at `at` (from the object pool's explosion template).
    void ExplosionEffect(engine::Vec3 at);
    // A spark where a shot landed.
    void ImpactEffect(engine::Vec3 at, engine::Vec3 normal);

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
