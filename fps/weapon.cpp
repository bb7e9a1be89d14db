#include "fps/weapon.hpp"

#include <cmath>

#include "engine/describe.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "fps/damage.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"
#include "fps/player_controller.hpp"
#include "fps/props.hpp"
#include "fps/senses.hpp"
#include "fps/sounds.hpp"
#include "fps/view_model.hpp"
#include "fps/weapon_effects.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;

void Weapon::describe(engine::TypeBuilder<Weapon>& t) {
    t.field("slot", &Weapon::slot).field("owned", &Weapon::owned).field("weaponName", &Weapon::weaponName);
}

// --- Gun --------------------------------------------------------------------------

ENGINE_DEFINE_KIND(Gun)
void Gun::describe(engine::TypeBuilder<Gun>& t) {
    t.inherit<Weapon>()
        .field("damage", &Gun::damage)
        .field("fireRate", &Gun::fireRate)
        .field("magazine", &Gun::magazine)
        .field("reloadTime", &Gun::reloadTime)
        .field("range", &Gun::range)
        .field("impactForce", &Gun::impactForce)
        .field("zoomFieldOfView", &Gun::zoomFieldOfView)
        .field("muzzleFlash", &Gun::muzzleFlash)
        .field("muzzleTime", &Gun::muzzleTime)
        .field("shotSound", &Gun::shotSound)
        .field("shotPitch", &Gun::shotPitch)
        .field("noiseRadius", &Gun::noiseRadius)
        .field("ammo", &Gun::ammo)
        .field("reloading", &Gun::reloading)
        .field("shotsFired", &Gun::shotsFired)
        .operation("Reload", &Gun::Reload);
}

void Gun::applyStats(const GunStats& row) {
    damage = row.damage;
    fireRate = row.fireRate;
    magazine = row.magazine;
    reloadTime = row.reloadTime;
    // A table row is a new gun: a full magazine of the new size.
    ammo = magazine;
    reloading = false;
}

void Gun::onActivate() {
    if (ammo < 0) ammo = magazine;
}

void Gun::update() {
    const double now = world().time().total();
    if (reloading && now + 1e-6 >= reloadDone_) {
        reloading = false;
        ammo = magazine;
    }
    if (flashOff_ >= 0 && now + 1e-6 >= flashOff_) {
        flashOff_ = -1;
        if (muzzleFlash) muzzleFlash->setActive(false);
    }
}

bool Gun::ready() const { return !reloading && ammo != 0 && world().time().total() + 1e-6 >= nextShot_; }

void Gun::Reload() {
    if (ammo < 0) ammo = magazine;
    if (reloading || ammo >= magazine) return;
    reloading = true;
    reloadDone_ = world().time().total() + reloadTime;
    soundOn(object(), "reload", 0.8f);
}

bool Gun::tryFire(PlayerController& shooter) {
    update();
    if (ammo < 0) ammo = magazine;
    if (ammo == 0) Reload();
    if (!ready()) {
        // The trigger pulled on an empty or reloading gun: a dry click, a few a second.
        const double now = world().time().total();
        if ((reloading || ammo == 0) && (clickedAt_ < 0 || now - clickedAt_ >= 0.3)) {
            clickedAt_ = now;
            soundOn(object(), "empty_click", 0.7f);
        }
        return false;
    }
    --ammo;
    ++shotsFired;
    nextShot_ = world().time().total() + (fireRate > 0 ? 1.0 / fireRate : 0.0);
    shoot(shooter);
    if (ammo == 0) Reload();
    return true;
}

ViewModel* Gun::viewModel() {
    for (SceneObject* c : object().children())
        if (auto* vm = c->get<ViewModel>()) return vm;
    return nullptr;
}

void Gun::shoot(PlayerController& shooter) {
    const Vec3 from = shooter.eyePosition();
    const Vec3 dir = shooter.aimDirection();
    soundOn(object(), shotSound, 1, shotPitch);
    // Guards hear the shot by the gun's class, and know where it came from.
    makeNoise(world(), {.at = from,
                        .radius = noiseRadius > 0 ? noiseRadius : shotNoiseRadius(shotSound),
                        .kind = NoiseKind::Gunshot,
                        .lead = shooter.object().position()});
    // The case lands at the shooter's feet a moment later (the clip waits for it).
    soundAt(world(), "shell_drop", shooter.object().position() + shooter.object().right() * 0.4f, 0.5f);
    if (muzzleFlash) {
        muzzleFlash->setActive(true);
        flashOff_ = world().time().total() + muzzleTime;
    }
    auto hit = engine::physics::PhysicsWorld::of(world()).raycast(from, dir, range, kShotMask);
    SceneObject* o = hit ? hit->object.get() : nullptr;
    if (auto* fx = shooter.weaponEffects.get()) {
        // Seen from the drawn gun: flash and tracer from its muzzle to where the eye's ray
        // ended, the case out of its port to the right.
        ShotLook look;
        ViewModel* vm = viewModel();
        if (vm && vm->hidden) vm = nullptr;  // through a scope: from under the eye, no case in view
        const engine::Quat view = shooter.eye ? shooter.eye->rotation() : shooter.object().rotation();
        std::optional<Vec3> m = vm ? vm->point("muzzle") : std::nullopt;
        std::optional<Vec3> e = vm ? vm->point("eject") : std::nullopt;
        look.muzzle = m ? *m : from + view * Vec3{0.13f, -0.1f, 0.6f};
        look.eject = e ? *e : from + view * Vec3{0.14f, -0.1f, 0.3f};
        look.direction = dir;
        look.end = o ? hit->point : from + dir * range;
        look.ejectVelocity = view * Vec3{1.6f, 1.3f, -0.4f};
        look.floorY = shooter.object().position().y;
        look.shell = vm != nullptr;
        fx->shot(look);
    }
    if (!o) return;
    if (auto* fx = shooter.weaponEffects.get()) fx->impact(hit->point, hit->normal, surfaceOf(*o));
    soundAt(world(), impactClip(surfaceOf(*o)), hit->point, 0.8f);
    // A bullet striking near a guard makes him look that way.
    makeNoise(world(), {.at = hit->point, .radius = kImpactRadius, .kind = NoiseKind::Impact, .lead = hit->point});
    const Damage blow{.amount = damage,
                      .direction = dir,
                      .from = from,
                      .attacker = &shooter.object(),
                      .byPlayer = true,
                      .struck = o,
                      .force = impactForce};
    if (damageTakerOf(*o) == DamageTaker::Enemy) {
        ++enemyHits;
        applyDamage(*o, blow);
        return;
    }
    // A hole first: a prop that breaks under this shot takes its holes with it.
    if (auto* pool = objectPool(world())) pool->placeDecal(*o, hit->point, hit->normal);
    applyDamage(*o, blow);
    if (auto* rb = hit->collider ? hit->collider->attachedRigidBody() : nullptr; rb && rb->moves())
        rb->addForce(dir * impactForce, engine::physics::ForceMode::Impulse);
}

// --- Torch ------------------------------------------------------------------------

ENGINE_DEFINE_KIND(Torch)
void Torch::describe(engine::TypeBuilder<Torch>& t) { t.inherit<Weapon>().field("light", &Torch::light); }

void Torch::onActivate() {
    if (light) light->setActive(true);
}

void Torch::onDeactivate() {
    if (light && !light->destroyRequested()) light->setActive(false);
}

}  // namespace fps
