/*
 * Holds the props that react to damage, and the pool that lends out bullet holes and effects.
 * Damage reaches a prop through its ApplyDamage; explosions and falling props pass it on by
 * finding colliders in a sphere, mapping each to one receiver and hurting that receiver once. Each
 * prop sets a flag before it acts, so further hits change nothing. Holes and arrows stuck in a
 * prop are its children, so they are taken off before the prop is destroyed.
 */
#include "fps/props.hpp"

#include <algorithm>
#include <cmath>

#include "engine/describe.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "fps/damage.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"
#include "fps/player_controller.hpp"
#include "fps/weapon_effects.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

namespace {

void disableColliders(SceneObject& o) {
    for (auto* c : o.getAllInChildren<physics::Collider>(true)) c->setEnabled(false);
}

// Who takes an area's damage for a collider: one receiver per enemy, player or prop, so
// an enemy with a head and a body collider is hurt once.
struct Receiver {
    EnemyBodyReceiver* body = nullptr;
    PlayerController* player = nullptr;
    SceneObject* prop = nullptr;
    // The address serves as identity: a head and a body collider of one enemy give the same key.
    // Null means nothing here takes damage.
    const void* key() const {
        if (body) return body;
        if (player) return player;
        return prop;
    }
};

// A hit zone names its receiver directly and ends the search. Otherwise the parents are climbed
// for an enemy or the player, while a prop counts only on the collider's own object.
Receiver receiverOf(SceneObject& o) {
    Receiver r;
    if (auto* zone = o.get<EnemyHitZone>()) {
        r.body = zone->receiver();
        return r;
    }
    for (SceneObject* up = &o; up; up = up->parent()) {
        if (auto* b = up->get<EnemyBodyReceiver>()) {
            r.body = b;
            return r;
        }
        if (auto* p = up->get<PlayerController>()) {
            r.player = p;
            return r;
        }
    }
    if (o.get<BreakableProp>() || o.get<ExplosiveProp>() || o.get<HangingProp>()) r.prop = &o;
    return r;
}

void hurt(const Receiver& r, float amount, Vec3 origin, SceneObject* source, bool explosion) {
    if (r.body)
        applyDamage(r.body->object(), {.amount = amount,
                                       .direction = (r.body->object().position() - origin).normalized(),
                                       .from = origin,
                                       .attacker = source,
                                       .explosion = explosion});
    else if (r.player)
        applyDamage(r.player->object(), {.amount = amount, .attacker = source});
    else if (r.prop)
        applyDamage(*r.prop, {.amount = amount, .from = origin, .attacker = source, .explosion = explosion});
}

}  // namespace

// --- Breakable --------------------------------------------------------------------

ENGINE_DEFINE_KIND(BreakableProp)
void BreakableProp::describe(engine::TypeBuilder<BreakableProp>& t) {
    t.field("hitPoints", &BreakableProp::hitPoints)
        .field("intactObject", &BreakableProp::intactObject)
        .field("brokenObject", &BreakableProp::brokenObject)
        .field("removeAfter", &BreakableProp::removeAfter)
        .field("broken", &BreakableProp::broken)
        .operation("ApplyDamage", &BreakableProp::ApplyDamage);
}

// Damage adds up over several hits. The prop lives on for `removeAfter` seconds once broken, and
// `broken` keeps hits in that time from breaking it again.
void BreakableProp::ApplyDamage(float amount) {
    if (broken) return;
    hitPoints -= amount;
    if (hitPoints > 0) return;
    broken = true;
    disableColliders(object());
    if (intactObject) intactObject->setActive(false);
    if (brokenObject) brokenObject->setActive(true);
    // Has to come before the destroy, or holes and arrows parented to this prop would go with it.
    returnDecals(object());
    dropArrows(object());
    world().destroy(object(), removeAfter);
}

// --- Explosive --------------------------------------------------------------------

ENGINE_DEFINE_KIND(ExplosiveProp)
void ExplosiveProp::describe(engine::TypeBuilder<ExplosiveProp>& t) {
    t.field("hitPoints", &ExplosiveProp::hitPoints)
        .field("explosionRadius", &ExplosiveProp::explosionRadius)
        .field("explosionDamage", &ExplosiveProp::explosionDamage)
        .field("explosionForce", &ExplosiveProp::explosionForce)
        .field("damageMask", &ExplosiveProp::damageMask)
        .field("exploded", &ExplosiveProp::exploded)
        .operation("ApplyDamage", &ExplosiveProp::ApplyDamage)
        .operation("Explode", &ExplosiveProp::Explode);
}

void ExplosiveProp::ApplyDamage(float amount) {
    if (exploded) return;
    hitPoints -= amount;
    if (hitPoints <= 0) Explode();
}

void ExplosiveProp::Explode() {
    if (exploded) return;
    // Set before anything is hurt: a neighbouring prop that goes off within this call may hurt
    // this one in turn, and the flag ends that recursion.
    exploded = true;
    const Vec3 centre = object().position();
    disableColliders(object());
    if (auto* fx = weaponEffects(world())) fx->ExplosionEffect(centre);
    auto caught =
        physics::PhysicsWorld::of(world()).overlapSphere(centre, explosionRadius, physics::maskFromInt(damageMask));
    std::vector<const void*> hurtAlready;
    std::vector<physics::RigidBody*> pushed;
    for (physics::Collider* c : caught) {
        SceneObject& o = c->object();
        // Passes over the prop itself, its children, and objects already on their way out.
        if (&o == &object() || o.isDescendantOf(object()) || o.destroyRequested()) continue;
        Receiver r = receiverOf(o);
        if (const void* key = r.key();
            key && std::find(hurtAlready.begin(), hurtAlready.end(), key) == hurtAlready.end()) {
            hurtAlready.push_back(key);
            // Falls off in a straight line to the object's position, not to the collider's nearest
            // face: at 1 m in a radius of 4, 100 damage becomes 75. A large object can touch the
            // sphere with its position outside it, and the max then gives 0 instead of healing.
            const float falloff = std::max(0.0f, 1.0f - distance(centre, o.position()) / explosionRadius);
            hurt(r, explosionDamage * falloff, centre, &object(), true);
        }
        // Apart from the damage: a loose body with no receiver is still pushed, and one with
        // several colliders only once.
        if (auto* rb = c->attachedRigidBody();
            rb && rb->moves() && std::find(pushed.begin(), pushed.end(), rb) == pushed.end()) {
            pushed.push_back(rb);
            // An impulse changes speed by impulse over mass, so multiplying by the mass sends
            // light and heavy bodies off equally fast.
            rb->addExplosionForce(explosionForce * rb->mass, centre, explosionRadius, 1, physics::ForceMode::Impulse);
        }
    }
    returnDecals(object());
    dropArrows(object());
    world().destroy(object());
}

// --- Hanging ----------------------------------------------------------------------

ENGINE_DEFINE_KIND(HangingProp)
void HangingProp::describe(engine::TypeBuilder<HangingProp>& t) {
    t.field("crushDamage", &HangingProp::crushDamage)
        .field("crushRadius", &HangingProp::crushRadius)
        .field("dropped", &HangingProp::dropped)
        .operation("ApplyDamage", &HangingProp::ApplyDamage);
}

// The amount is ignored: any hit, however weak, brings the prop down. A body is added if it has
// none.
void HangingProp::ApplyDamage(float) {
    if (dropped) return;
    dropped = true;
    auto* rb = object().get<physics::RigidBody>();
    if (!rb) rb = &object().add<physics::RigidBody>();
    rb->setKinematic(false);
    rb->setUseGravity(true);
    // A sleeping body would not start to fall by itself.
    rb->wakeUp();
}

// Watches the fall until it has hurt someone or its time is up; crushed_ ends the watch either
// way.
void HangingProp::onFrame() {
    if (!dropped || crushed_) return;
    fallen_ += time().dt();
    // Only a falling prop hurts, and only for the first few seconds of its fall.
    auto* rb = object().get<physics::RigidBody>();
    if (!rb || fallen_ > 5) {
        crushed_ = true;
        return;
    }
    // Below 2 m/s downward it does no harm, which covers the start of the fall and a prop at rest.
    if (rb->velocity().y > -2) return;
    auto below = physics::PhysicsWorld::of(world()).overlapSphere(
        object().position(), crushRadius, physics::layerBit(kLayerEnemy) | physics::layerBit(kLayerPlayer));
    std::vector<const void*> done;
    for (auto* c : below) {
        Receiver r = receiverOf(c->object());
        if (!r.key() || r.prop || std::find(done.begin(), done.end(), r.key()) != done.end()) continue;
        done.push_back(r.key());
        hurt(r, crushDamage, object().position(), &object(), false);
        // The loop goes on after this, so everyone beneath in this frame is hurt, each once.
        crushed_ = true;
    }
}

// --- Pool, decals, effects ----------------------------------------------------------

ENGINE_DEFINE_KIND(ObjectPool)
void ObjectPool::describe(engine::TypeBuilder<ObjectPool>& t) {
    t.field("decalTemplate", &ObjectPool::decalTemplate)
        .field("explosionTemplate", &ObjectPool::explosionTemplate)
        .field("impactTemplate", &ObjectPool::impactTemplate)
        .field("maxDecals", &ObjectPool::maxDecals);
}

// Reuses an inactive child of that name before making a new one. Either way the object comes back
// inactive, so the caller can place it before it shows.
SceneObject& ObjectPool::take(const std::string& templateName, const std::string& bareName) {
    const std::string name = templateName.empty() ? bareName : templateName;
    for (SceneObject* child : object().children())
        if (!child->activeSelf() && !child->destroyRequested() && child->name() == name) return *child;
    SceneObject& made =
        templateName.empty() ? world().create(name, &object()) : world().instantiate(templateName, &object());
    // The name is what the search above matches, so a new object needs it to be found again after
    // its return.
    made.setName(name);
    made.setActive(false);
    return made;
}

void ObjectPool::give(SceneObject& o) {
    o.setActive(false);
    // Only children of the pool are searched by take(), so an object left under a surface would
    // never be reused.
    o.setParent(&object(), true);
}

int ObjectPool::freeCount() const {
    int n = 0;
    for (SceneObject* child : object().children())
        if (!child->activeSelf() && !child->destroyRequested()) ++n;
    return n;
}

SceneObject* ObjectPool::placeDecal(SceneObject& surface, Vec3 point, Vec3 normal) {
    // Holes that went back to the pool or away with their surface are no longer placed.
    std::erase_if(decals_, [this](const engine::Ref<SceneObject>& d) {
        return !d || !d->activeSelf() || d->parent() == &object() || d->destroyRequested();
    });
    SceneObject* hole = nullptr;
    // At the cap the oldest hole, at the front, is moved to the new spot. A cap of 0 or less means
    // no limit.
    if (maxDecals > 0 && static_cast<int>(decals_.size()) >= maxDecals) {
        hole = decals_.front().get();
        decals_.pop_front();
    } else {
        hole = &take(decalTemplate, "Bullet Hole");
    }
    if (!hole->get<BulletHole>()) hole->add<BulletHole>();
    hole->setParent(&surface, true);
    // Lifted a centimetre off the surface so the two do not flicker through each other.
    hole->setPosition(point + normal * 0.01f);
    // On floors and ceilings the normal runs along y, and an up vector parallel to the view
    // direction defines no rotation, so z is used.
    const Vec3 up = std::fabs(normal.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    hole->lookAt(point + normal, up);
    hole->setActive(true);
    decals_.emplace_back(hole);
    return hole;
}

ENGINE_DEFINE_KIND(BulletHole)
void BulletHole::describe(engine::TypeBuilder<BulletHole>&) {}

ENGINE_DEFINE_KIND(FpsEffect)
void FpsEffect::describe(engine::TypeBuilder<FpsEffect>& t) {
    t.field("lifetime", &FpsEffect::lifetime).operation("Expire", &FpsEffect::Expire);
}

void FpsEffect::onActivate() {
    // A reused effect may still have a call waiting from its last use, which would end it early.
    cancelCalls("Expire");
    callLater("Expire", lifetime);
}

void FpsEffect::Expire() {
    if (auto* pool = objectPool(world()))
        pool->give(object());
    else
        world().destroy(object());
}

// --- Arrows -----------------------------------------------------------------------

ENGINE_DEFINE_KIND(Arrow)
void Arrow::describe(engine::TypeBuilder<Arrow>& t) {
    t.field("falling", &Arrow::falling).operation("Drop", &Arrow::Drop);
}

// The arrow becomes a child of the target and moves with it. Kinematic keeps physics from pulling
// it out, and as a trigger its box blocks nothing.
void Arrow::stickInto(SceneObject& target, Vec3 point, Vec3 direction) {
    object().setParent(&target, true);
    object().setPosition(point);
    object().lookAt(point + direction, std::fabs(direction.normalized().y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
    if (auto* rb = object().get<physics::RigidBody>()) rb->setKinematic(true);
    if (auto* box = object().get<physics::BoxCollider>()) box->setTrigger(true);
    falling = false;
}

void Arrow::Drop() {
    // Leaves the target first, so the arrow outlives it when the target is destroyed.
    object().setParent(nullptr, true);
    auto* rb = object().get<physics::RigidBody>();
    if (!rb) rb = &object().add<physics::RigidBody>();
    rb->setKinematic(false);
    if (auto* box = object().get<physics::BoxCollider>()) box->setTrigger(false);
    // With this tag the player's use control accepts the fallen arrow.
    object().setTag(kTagUsable);
    falling = true;
}

}  // namespace fps
