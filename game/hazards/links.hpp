#pragma once
// What the hazards reach outside their folder, kept in one place.
//
// The mission controller through its single instance. The shooter framework through
// FpsLinks, a service the framework's glue provides (as the mission controller's own
// port); without it the hazards still run and deal no framework damage.

#include "engine/math.hpp"

namespace engine {
class Component;
class SceneObject;
class World;
}  // namespace engine

namespace game::hazards {

class FpsLinks {
public:
    virtual ~FpsLinks() = default;

    // The weapon effects of the player (main camera's camera controller → player → effects).
    virtual void explosionEffect(engine::Vec3 at) = 0;

    // Each returns false when the object carries no such receiver (nothing is dealt).
    virtual bool damageEnemyBody(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) = 0;
    virtual bool damageEnemyHitZone(engine::SceneObject& o, float amount, engine::Vec3 attackerPosition) = 0;
    virtual bool damagePlayer(engine::SceneObject& o, float amount) = 0;
    virtual bool damageBreakableProp(engine::SceneObject& o, float amount) = 0;
    virtual bool damageExplosiveProp(engine::SceneObject& o, float amount) = 0;
    virtual bool damageHangingProp(engine::SceneObject& o, float amount) = 0;

    // Bullet-hole decals under `o` (active or not) go back to the object pool, deactivated.
    virtual void returnDecals(engine::SceneObject& o) = 0;
    // Arrows stuck in `o` drop: detached, non-kinematic, solid, tagged "Usable", falling.
    virtual void dropArrows(engine::SceneObject& o) = 0;

    // A weapon of the player weapon list (the component a scene field points at).
    virtual void setWeaponOwned(engine::Component& weapon, bool owned) = 0;
};

FpsLinks* fpsLinks(engine::World& world);

}  // namespace game::hazards
