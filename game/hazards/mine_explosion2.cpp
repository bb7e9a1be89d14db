/*
 * Takes a mine from its placement on the ground to its blast. A body and its detection child share
 * the class, and isRadiusCollider splits their roles: the child's trigger marks the parent and
 * starts Detonate on it, while ApplyDamage starts the same routine on a body hit by another blast.
 * Detonate spends damageDelay either before the explosion effects or between them and the damage.
 * blast() can call ApplyDamage on further mines, so explosions chain, and the detonated flag keeps
 * a mine from answering a second blast.
 */
#include "game/hazards/mine_explosion2.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/describe.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "game/hazards/links.hpp"

namespace game::hazards {

using engine::physics::BoxCollider;
using engine::physics::Collider;
using engine::physics::PhysicsWorld;
using engine::physics::RigidBody;
using engine::physics::SphereCollider;

ENGINE_DEFINE_KIND(MineExplosion2)

void MineExplosion2::describe(engine::TypeBuilder<MineExplosion2>& t) {
    t.field("explosionDamage", &MineExplosion2::explosionDamage)
        .field("damageDelay", &MineExplosion2::damageDelay)
        .field("blastForce", &MineExplosion2::blastForce)
        .field("explosionFX", &MineExplosion2::explosionFX)
        .field("beepFx", &MineExplosion2::beepFx)
        .field("radius", &MineExplosion2::radius)
        .field("isRadiusCollider", &MineExplosion2::isRadiusCollider)
        .field("blastMask", &MineExplosion2::blastMask)
        .field("initPosMask", &MineExplosion2::initPosMask)
        .field("myTransform", &MineExplosion2::myTransform)
        .field("audioPlayed", &MineExplosion2::audioPlayed)
        .field("triggered", &MineExplosion2::triggered)
        .field("detonated", &MineExplosion2::detonated)
        .field("randomSpawnChance", &MineExplosion2::randomSpawnChance)
        .operation("ApplyDamage", &MineExplosion2::ApplyDamage);
}

namespace {

// The rotation that turns `from` onto `to` (both unit length).
engine::Quat fromTo(engine::Vec3 from, engine::Vec3 to) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    float d = std::clamp(engine::dot(from, to), -1.0f, 1.0f);
    engine::Vec3 axis = engine::cross(from, to);
    // Parallel vectors leave no axis to normalise. The same direction needs no turn; opposite ones
    // take a perpendicular axis, so {0,1,0} onto {0,-1,0} gets {0,0,-1} and turns 180 degrees.
    if (axis.length() < 1e-6f) {
        if (d > 0) return {};
        axis = std::fabs(from.x) < 0.9f ? engine::cross(from, {1, 0, 0}) : engine::cross(from, {0, 0, 1});
    }
    return engine::Quat::axisAngle(axis.normalized(), engine::degrees(std::acos(d)));
}

engine::physics::LayerMask mask(int bits) { return engine::physics::maskFromInt(bits); }

// The first hit from `target` to the blast that is not on the target itself: a body whose
// origin is at its feet starts the line on its own capsule, which must not shield it.
std::optional<engine::physics::Hit> lineToBlast(PhysicsWorld& physics, engine::SceneObject& target, engine::Vec3 at,
                                                engine::physics::LayerMask m) {
    const engine::Vec3 from = target.position();
    const float length = (at - from).length();
    if (length <= 0) return physics.linecast(from, at, m);
    for (engine::physics::Hit& h : physics.raycastAll(from, at - from, length, m))
        if (!h.collider || &h.collider->object() != &target) return h;
    return std::nullopt;
}

}  // namespace

void MineExplosion2::onFirstFrame() {
    myTransform = object().ref();
    if (!isRadiusCollider) {
        // The detection sphere sizes the blast too, so resizing it changes both.
        if (auto* sphere = object().getInChildren<SphereCollider>(true)) radius = sphere->radius;
        alignToGround();
    }
    // With values spread evenly over 0 to 1, a chance of 0.25 removes about three mines in four.
    if (world().random().value() > randomSpawnChance) world().destroy(object());
}

// Casts 2 units along the mine's own down axis, then replaces the whole rotation, including any
// yaw. Without a hit the mine stays as the scene placed it.
void MineExplosion2::alignToGround() {
    engine::SceneObject& self = object();
    hitInit = PhysicsWorld::of(world()).raycast(self.position(), -self.up(), 2.0f, mask(initPosMask));
    if (!hitInit) return;
    self.setRotation(fromTo({0, 1, 0}, hitInit->normal.normalized()));
    self.setPosition(hitInit->point);
}

void MineExplosion2::onTriggerEnter(engine::SceneObject& other) {
    if (!isRadiusCollider || detonated) return;
    // The collider that came in: the contact's other side, or the object's first one.
    Collider* entering = nullptr;
    if (auto* contact = PhysicsWorld::of(world()).currentContact()) {
        Collider* a = contact->trigger.get();
        Collider* b = contact->other.get();
        entering = (a && &a->object() == &other) ? a : b;
    }
    // Falls back when there is no current contact, or when neither side of it belongs to the
    // object that came in.
    if (!entering || &entering->object() != &other) entering = other.get<Collider>();
    if (!entering || entering->isTrigger || other.layer() != 11 || !entering->attachedRigidBody()) return;

    detonated = true;
    auto* body = object().parent() ? object().parent()->get<MineExplosion2>() : nullptr;
    if (auto* sphere = object().get<SphereCollider>()) sphere->setEnabled(false);
    if (!body) return;
    body->triggered = true;
    body->detonated = true;
    // Started on the parent, so object(), the sounds and the blast centre in Detonate are the
    // body's, not this child's.
    body->startRoutine(body->Detonate());
}

// The amount is ignored: one call sets the mine off. triggered stays false, so Detonate skips the
// beep, and the flag set here stops two mines within reach of each other from setting each other
// off in turn.
void MineExplosion2::ApplyDamage(float /*damage*/) {
    if (isRadiusCollider || detonated) return;
    detonated = true;
    if (auto* sphere = object().getInChildren<SphereCollider>(true)) sphere->setEnabled(false);
    startRoutine(Detonate());
    startRoutine(DetectDestroyed());
}

engine::Routine MineExplosion2::Detonate() {
    if (auto* marker = object().child(1)) marker->setActive(false);
    if (triggered) {
        if (!beepFx.empty())
            if (auto* source = object().get<engine::audio::AudioSource>()) {
                source->clip = beepFx;
                source->Play();
            }
        co_await engine::seconds(damageDelay);
        explosion();
        blast();
    } else {
        // The delay follows the effects here, so a chain moves in steps: with 0.2 s, the third
        // mine deals its damage 0.4 s after the first.
        explosion();
        co_await engine::seconds(damageDelay);
        blast();
    }
}

void MineExplosion2::explosion() {
    engine::Vec3 at = object().position();
    if (auto* links = fpsLinks(world())) links->explosionEffect(at);
    if (auto* mesh = object().component("MeshRenderer")) mesh->setEnabled(false);
    // A mine drawn by its model goes with the blast too.
    if (auto* body = object().findChild("Body")) body->setActive(false);
    if (auto* source = object().get<engine::audio::AudioSource>()) {
        float scale = time().scale();
        source->clip = explosionFX;
        // The pitch follows the time scale: at 0.5 it is drawn from 0.375 to 0.5.
        source->pitch = world().random().range(0.75f * scale, scale);
        source->Play();
    }
    // Set even without an audio source, or DetectDestroyed would keep waiting.
    audioPlayed = true;
}

void MineExplosion2::blast() {
    engine::SceneObject& self = object();
    engine::Vec3 at = self.position();
    PhysicsWorld& physics = PhysicsWorld::of(world());
    FpsLinks* links = fpsLinks(world());
    Collider* own = self.get<Collider>();
    // Handles, not pointers: a receiver's damage may remove what comes later in the list.
    std::vector<engine::Ref<Collider>> found;
    // A radius of 4 gathers colliders within 6 units, while the force below is still given a
    // radius of 4.
    for (Collider* c : physics.overlapSphere(at, kBlastReach * radius, mask(blastMask), true)) found.emplace_back(c);

    for (auto& ref : found) {
        Collider* c = ref.get();
        if (!c) continue;
        engine::SceneObject& target = c->object();
        if (&target == &self) continue;
        hit = lineToBlast(physics, target, at, mask(blastMask));
        // A target counts only if its line meets this mine's own collider first, so cover shields
        // it. That collider must be on a layer in blastMask, or nothing is dealt.
        if (!hit || !own || hit->collider.get() != own) continue;

        switch (target.layer()) {
            case 13:
                if (links) {
                    links->damageEnemyBody(target, explosionDamage, at);
                    links->damageEnemyHitZone(target, explosionDamage, at);
                }
                break;
            case 11:
                if (links && links->damagePlayer(target, explosionDamage)) world().log().error("hit object is player");
                break;
            case 0:
                // The first receiver that accepts the damage ends the search, so the order of
                // these tests decides.
                if (links && links->damageBreakableProp(target, explosionDamage)) break;
                if (links && links->damageExplosiveProp(target, explosionDamage)) break;
                if (auto* mine = target.get<MineExplosion2>()) {
                    mine->ApplyDamage(explosionDamage);
                    break;
                }
                if (links) links->damageHangingProp(target, explosionDamage);
                break;
            default:
                break;
        }

        // An impulse is divided by mass, so scaling by it gives a 2 kg crate and a 50 kg one the
        // same change of speed, falloff aside.
        if (auto* body = target.get<RigidBody>())
            body->addExplosionForce(blastForce * body->mass, at, radius, kUpwardsModifier,
                                    engine::physics::ForceMode::Impulse);
    }
    // Switched off only after the loop, since the line tests may need to hit this very box.
    if (!found.empty())
        if (auto* box = self.get<BoxCollider>()) box->setEnabled(false);
    blasted_ = true;
}

// A chained mine goes once its explosion has sounded and its blast has been dealt; without
// the second condition a short (or missing) sound would remove it before it could chain.
engine::Routine MineExplosion2::DetectDestroyed() {
    auto spent = [this] {
        if (isRadiusCollider || !audioPlayed || !blasted_) return false;
        auto* source = object().get<engine::audio::AudioSource>();
        return !source || !source->isPlaying();
    };
    while (!spent()) co_await engine::seconds(kRemoveCheck);
    // Decals and arrows have to leave before the object they sit on is destroyed.
    if (auto* links = fpsLinks(world())) {
        links->returnDecals(object());
        links->dropArrows(object());
    }
    world().destroy(object());
}

}  // namespace game::hazards
