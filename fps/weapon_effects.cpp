/*
 * Shows shots, hits and explosions, and keeps counts and last positions of them. Hits and
 * explosions each place an effect object through show and can add a particle burst, while a shot
 * is made of particles alone. The object pool supplies the effect objects when the world has one;
 * otherwise they are created bare.
 */
#include "fps/weapon_effects.hpp"

#include <cmath>

#include "engine/describe.hpp"
#include "engine/render/particles.hpp"
#include "fps/framework.hpp"
#include "fps/props.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;

ENGINE_DEFINE_KIND(WeaponEffects)
void WeaponEffects::describe(engine::TypeBuilder<WeaponEffects>& t) {
    t.field("explosions", &WeaponEffects::explosions)
        .field("lastExplosion", &WeaponEffects::lastExplosion)
        .field("impacts", &WeaponEffects::impacts)
        .field("shots", &WeaponEffects::shots)
        .field("lastMuzzle", &WeaponEffects::lastMuzzle)
        .field("lastImpact", &WeaponEffects::lastImpact)
        .operation("ExplodeAt", &WeaponEffects::ExplodeAt);
}

using engine::render::Burst;
using engine::render::Particles;

void WeaponEffects::ExplosionEffect(Vec3 at) {
    ++explosions;
    lastExplosion = at;
    auto* pool = objectPool(world());
    show(pool ? pool->explosionTemplate : std::string(), "Explosion", at, {0, 1, 0}, 1.5f);
    Particles::of(world()).burst(Burst::Explosion, at, {0, 1, 0}, 1.6f);  // read from across a yard
}

void WeaponEffects::ExplodeAt(SceneObject* where) {
    if (where) ExplosionEffect(where->position());
}

void WeaponEffects::ImpactEffect(Vec3 at, Vec3 normal) {
    ++impacts;
    auto* pool = objectPool(world());
    show(pool ? pool->impactTemplate : std::string(), "Impact", at, normal, 0.2f);
}

// ImpactEffect called by itself counts the hit and places its object, but leaves lastImpact and
// the particles alone.
void WeaponEffects::impact(Vec3 at, Vec3 normal, Surface surface) {
    ImpactEffect(at, normal);
    lastImpact = at;
    // Every surface other than Body and Metal falls through to dust, a newly added one included.
    const Burst kind = surface == Surface::Body    ? Burst::Blood
                       : surface == Surface::Metal ? Burst::Sparks
                                                   : Burst::Dust;
    Particles::of(world()).burst(kind, at, normal);
}

void WeaponEffects::shot(const ShotLook& look) {
    ++shots;
    lastMuzzle = look.muzzle;
    Particles& p = Particles::of(world());
    p.burst(Burst::MuzzleFlash, look.muzzle, look.direction);
    p.burst(Burst::MuzzleSmoke, look.muzzle, look.direction, 0.6f);
    p.tracer(look.muzzle, look.end);
    if (look.shell) p.shell(look.eject, look.ejectVelocity, look.floorY);
}

void WeaponEffects::show(const std::string& templateName, const std::string& bareName, Vec3 at, Vec3 facing,
                         float lifetime) {
    SceneObject* o = nullptr;
    if (auto* pool = objectPool(world())) {
        o = &pool->take(templateName, bareName);
    } else {
        // Held inactive until lifetime, place and facing are set; the activation at the end serves
        // both paths.
        o = &world().create(bareName);
        o->setActive(false);
    }
    // The lifetime passed in counts only when the component is added here. An object that already
    // carries an FpsEffect keeps its own.
    if (!o->get<FpsEffect>()) o->add<FpsEffect>().lifetime = lifetime;
    o->setPosition(at);
    // An up vector parallel to the facing leaves the roll undefined. Explosions face (0, 1, 0), so
    // they take z as up, while a wall's normal (1, 0, 0) keeps y.
    o->lookAt(at + facing, std::fabs(facing.normalized().y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
    o->setActive(true);
}

ENGINE_DEFINE_KIND(CameraController)
void CameraController::describe(engine::TypeBuilder<CameraController>& t) {
    t.field("player", &CameraController::player);
}

}  // namespace fps
