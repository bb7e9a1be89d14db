/*
 * Simulates rigid bodies, trigger volumes and spatial queries by mirroring scene colliders into a
 * Bullet world. add() gives a collider a serial and has its Bullet object built; later setter
 * changes and moves are picked up by syncTransforms(), which runs before a step or a query.
 * fixedStep() also notices fields written directly, simulates, writes dynamic poses back to the
 * scene, and turns changes in trigger overlap into enter and leave reports. Serials give the
 * lists, pair keys and tied results a repeatable order. Handlers may remove colliders during a
 * report, so leaves are queued while one is running.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <map>

#include "engine/physics/bullet_glue.hpp"
#include "engine/physics/character_motor.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine::physics {

using detail::ColliderBody;
using detail::fromBt;
using detail::toBt;

void registerKinds(TypeRegistry& types) {
    types.of<BoxCollider>();
    types.of<SphereCollider>();
    types.of<CapsuleCollider>();
    types.of<MeshCollider>();
    types.of<RigidBody>();
    types.of<CharacterMotor>();
}

namespace {

// Both kinds of object made by build() carry their Collider in the user pointer; the probes made
// for queries carry none and give null.
Collider* colliderOf(const btCollisionObject* o) { return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr; }
Collider* colliderOf(const btBroadphaseProxy* p) {
    return colliderOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The root itself counts as under itself. A null root matches nothing, so a query without an
// object to ignore skips nobody on this account.
bool under(const SceneObject& o, const SceneObject* root) { return root && (&o == root || o.isDescendantOf(*root)); }

btTransform uprightAt(Vec3 p) { return btTransform(btQuaternion::getIdentity(), toBt(p)); }

// Bullet measures a capsule between the centres of its caps, not end to end: radius 0.4 and height
// 1.8 give a middle part of 1.0. A height below two radii gives 0, which is a sphere.
btCapsuleShape capsuleShape(float radius, float height) {
    const float r = std::max(radius, 1e-4f);
    return btCapsuleShape(r, std::max(0.0f, height - 2 * r));
}

// Wakes the dynamic bodies whose bounds meet a box. Bullet does not simulate a sleeping body, so
// one whose support was removed would stay where it is.
struct WakeBodies : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
        return true;
    }
};

}  // namespace

// A collider can be registered (serial not 0, listed in `colliders`) without being built (`object`
// set): a failed shape leaves it in that state, and unbuild() takes it back there.
struct PhysicsWorld::Impl {
    // Pairs the dynamics world needs: a moving body against something solid that is
    // not part of the same body. Triggers are found by contact tests, not here.
    struct PairFilter : btOverlapFilterCallback {
        // Asked about two objects whose bounds meet; false keeps the pair away from the contact
        // solver. Contact tests, casts and sweeps do not pass through here, which is why triggers
        // can be refused and still be found.
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            Collider* a = colliderOf(p0);
            Collider* b = colliderOf(p1);
            if (!a || !b) return true;
            const ColliderBody& ba = *a->body_;
            const ColliderBody& bb = *b->body_;
            if (ba.trigger || bb.trigger) return false;
            // Only a dynamic body answers a contact: two kinematic bodies (a crowd of
            // guards) or one against scenery would be tested every step for nothing.
            const bool movesA = ba.drives && !ba.kinematic, movesB = bb.drives && !bb.kinematic;
            if (!movesA && !movesB) return false;
            // Colliders attached to the same body must not push each other, or a body with several
            // shapes would fight itself.
            return !(ba.attached && ba.attached == bb.attached);
        }
    };

    // A trigger overlap that lasts from step to step. The objects are kept beside the colliders
    // because a leave is sent to objects, and may have to go out after the collider itself is
    // gone. `delivered` turns true just before the enter is sent; without it no leave is owed.
    struct Pair {
        Ref<Collider> trigger, other;
        Ref<SceneObject> triggerObject, otherObject;
        bool delivered = false;
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    explicit Impl(World& w) : world(w) {}

    World& world;
    // The order of these members matters: `dynamics` is constructed last from the four Bullet
    // parts above it and destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

    // Colliders in the world in the order they entered it; a removed one leaves a null
    // until the next compaction. `serials` runs in step, for lookups by binary search.
    std::vector<Collider*> colliders;
    std::vector<std::uint64_t> serials;
    // Counts the entries that are not null, so a difference from colliders.size() means there are
    // gaps to compact.
    std::size_t live = 0;
    std::size_t bodies = 0;
    // Starts at 1 because serial 0 means "not in the world". Numbers are not reused, so a collider
    // that leaves and returns goes to the end of the order.
    std::uint64_t nextSerial = 1;
    // A starting value the world's counter is not expected to hold, so the first syncTransforms()
    // sees a change.
    std::uint64_t syncedEpoch = ~std::uint64_t{0};
    bool anyDirty = false;

    // Keyed by trigger serial, then the other's serial; of two triggers, the one with the lower
    // serial comes first.
    std::map<Key, Pair> pairs;
    // Nesting depth of reports. Above zero, remove() queues its leaves for the running loop
    // instead of sending them itself.
    int dispatching = 0;
    std::vector<Pair> queuedLeaves;
    // A stack, so that a report started inside another one leaves the outer contact in place when
    // it ends.
    std::vector<TriggerContact> reporting;

    // The kinds, compared by their entry in the world's registry: cheaper than a
    // dynamic_cast per component in the passes over moved objects.
    const TypeInfo* colliderKinds[4] = {};
    const TypeInfo* rigidBodyKind = nullptr;
    std::vector<Handle> movedObjects;
    std::vector<Collider*> movedColliders;

    // Compares exact types, so a new collider kind must be added to `colliderKinds`; otherwise
    // syncTransforms() would overlook it when its object moves.
    Collider* asCollider(Component& c) const {
        const TypeInfo* t = &c.type();
        for (const TypeInfo* k : colliderKinds)
            if (t == k) return static_cast<Collider*>(&c);
        return nullptr;
    }
    // SceneObject::get<RigidBody>: the object's first body.
    RigidBody* rigidBodyOn(const SceneObject& o) const {
        for (const auto& comp : o.components())
            if (&comp->type() == rigidBodyKind) return static_cast<RigidBody*>(comp.get());
        return nullptr;
    }
    // Collider::attachedRigidBody.
    RigidBody* attachedBody(const Collider& c) const {
        // Must agree with Collider::attachedRigidBody(), which fills `attached` in build():
        // follow() compares the two, and a disagreement would rebuild the collider whenever its
        // object moved.
        for (const SceneObject* o = &c.object(); o; o = o->parent())
            if (auto* rb = rigidBodyOn(*o); rb && rb->live_) return rb;
        return nullptr;
    }

    static ColliderBody& body(const Collider& c) { return *c.body_; }
    static bool registered(const Collider& c) { return c.body_->serial != 0; }

    // Closes the gaps without changing the order, so `serials` stays sorted: colliders {A, null,
    // C} with serials {1, 2, 3} become {A, C} with {1, 3}.
    void compact() {
        if (colliders.size() == live) return;
        std::size_t j = 0;
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i]) {
                colliders[j] = colliders[i];
                serials[j] = serials[i];
                ++j;
            }
        colliders.resize(j);
        serials.resize(j);
    }

    // Bullet's pose of a collider: its object's, moved to the scaled centre.
    static btTransform poseOf(const Collider& c, const ColliderBody& b) {
        // At (10, 0, 0) with scale 2 and centre (0, 1, 0), unrotated, the Bullet object sits at
        // (10, 2, 0). fixedStep() undoes this offset when it writes poses back, so the two must
        // change together.
        return btTransform(toBt(b.rotation), toBt(b.position + b.rotation * Vec3::scaled(b.scale, c.center)));
    }

    // The simulated shape of an object with a body: its first solid collider in the
    // world, else its first trigger.
    static Collider* driverOf(const SceneObject& o) {
        Collider* trigger = nullptr;
        for (const auto& comp : o.components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !registered(*c)) continue;
            if (!c->isTrigger) return c;
            if (!trigger) trigger = c;
        }
        return trigger;
    }

    // A body that does not move is kinematic, and so is one with a concave shape, which Bullet
    // does not support on dynamic bodies.
    static bool kinematicFor(const RigidBody& rb, const detail::ShapeBuild& shape) {
        return !rb.moves() || (shape.shape && shape.shape->isConcave());
    }

    // Takes a collider's Bullet objects out of the world; it keeps its serial.
    void unbuild(Collider& c) {
        ColliderBody& b = body(c);
        if (b.object) {
            // The bounds are taken while the object still exists; the wake-up test below needs
            // them after it has left.
            btVector3 lo, hi;
            b.object->getCollisionShape()->getAabb(b.object->getWorldTransform(), lo, hi);
            if (auto* rb = btRigidBody::upcast(b.object.get())) {
                // The velocity goes back to the RigidBody so that the build() after this can
                // restore it; without this, changing a field on a falling body would stop it in
                // mid-air.
                if (b.drives && !b.kinematic) {
                    b.drives->velocity_ = fromBt(rb->getLinearVelocity());
                    b.drives->angularVelocity_ = fromBt(rb->getAngularVelocity());
                }
                dynamics.removeRigidBody(rb);
                --bodies;
            } else {
                dynamics.removeCollisionObject(b.object.get());
            }
            // Bodies resting on what just went away must not hang in the air.
            if (!b.trigger) {
                WakeBodies wake;
                broadphase.aabbTest(lo, hi, wake);
            }
        }
        // Clears the body's links only while this collider is still its driver, so another
        // collider's links are left alone.
        if (b.drives && b.drives->driver_ == &c) {
            b.drives->body_ = nullptr;
            b.drives->driver_ = nullptr;
        }
        // The Bullet object goes before the motion state and the shape because it holds raw
        // pointers to both.
        b.object.reset();
        b.motion.reset();
        b.shape = detail::ShapeBuild{};
        b.drives = nullptr;
    }

    void build(Collider& c) {
        ColliderBody& b = body(c);
        SceneObject& o = c.object();
        // The mark is cleared and the fields are recorded before the shape is tried, so a shape
        // that fails is not tried again each step, but only after some change.
        b.dirty = false;
        b.params = c.shapeParams();
        b.trigger = c.isTrigger;
        b.scale = o.lossyScale();
        b.position = o.position();
        b.rotation = o.rotation();
        b.attached = c.attachedRigidBody();
        RigidBody* rb = o.get<RigidBody>();
        // From here on, a non-null `rb` means this collider is the body's simulated shape.
        // Otherwise it becomes a plain collision object that follows its scene object.
        if (rb && (!rb->live_ || driverOf(o) != &c)) rb = nullptr;
        // A body has one simulated shape at a time. Taking the former driver out first also saves
        // its velocity, which the new one picks up below.
        if (rb && rb->driver_ && rb->driver_ != &c) unbuild(*rb->driver_);

        if (!c.buildShape(b.shape, b.scale)) {
            // One message per failure: the flag is reset when a shape builds or when the collider
            // leaves the world.
            if (!b.errorLogged)
                world.log().error("physics: " + c.kindName() + " on '" + o.path() + "' has no shape: " + b.shape.error);
            b.errorLogged = true;
            b.shape = detail::ShapeBuild{};
            return;
        }
        b.errorLogged = false;
        const btTransform pose = poseOf(c, b);
        btCollisionShape* shape = b.shape.shape.get();

        if (rb) {
            b.drives = rb;
            b.mass = rb->mass;
            b.gravity = rb->useGravity;
            // The raw values are stored, not the clamped ones used below: fixedStep() compares
            // them with the fields, and a drag of 3 stored as 1 would look changed every step.
            b.drag = rb->drag;
            b.angularDrag = rb->angularDrag;
            b.kinematic = kinematicFor(*rb, b.shape);
            if (shape->isConcave() && rb->moves())
                world.log().error("physics: " + c.kindName() + " on '" + o.path() +
                                  "' cannot move as a dynamic body; it is kinematic");
            // Bullet gives a body of mass 0 infinite inertia, so contacts and gravity do not move
            // a kinematic one.
            const float mass = b.kinematic ? 0.0f : rb->mass;
            btVector3 inertia(0, 0, 0);
            if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);
            b.motion = std::make_unique<btDefaultMotionState>(pose);
            btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
            // Bullet's damping is a fraction from 0 to 1, so a drag of 3 acts as 1.
            info.m_linearDamping = std::clamp(rb->drag, 0.0f, 1.0f);
            info.m_angularDamping = std::clamp(rb->angularDrag, 0.0f, 1.0f);
            auto body = std::make_unique<btRigidBody>(info);
            int flags = body->getCollisionFlags();
            if (b.kinematic) {
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                // Bullet reads a kinematic body's motion state only while the body is awake, so it
                // must not fall asleep.
                body->setActivationState(DISABLE_DEACTIVATION);
            }
            if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            body->setCollisionFlags(flags);
            // Set before the body is added, because addRigidBody() would otherwise give it the
            // world's gravity.
            if (!rb->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setUserPointer(&c);
            // All group and mask bits are set, so scene layers play no part in the simulation's
            // pairs; they are applied in selectable(), for queries.
            dynamics.addRigidBody(body.get(), -1, -1);
            if (!rb->useGravity) body->setGravity(btVector3(0, 0, 0));
            // Restores what unbuild() saved, or what was set on the RigidBody before it had a
            // Bullet body.
            if (!b.kinematic) {
                body->setLinearVelocity(toBt(rb->velocity_));
                body->setAngularVelocity(toBt(rb->angularVelocity_));
            }
            rb->body_ = body.get();
            rb->driver_ = &c;
            b.object = std::move(body);
            ++bodies;
            return;
        }

        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shape);
        obj->setWorldTransform(pose);
        // A collider below a body is flagged kinematic because it will be moved along with that
        // body; scenery is static.
        int flags = b.attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->setCollisionFlags(flags);
        obj->setUserPointer(&c);
        dynamics.addCollisionObject(obj.get(), -1, -1);
        b.object = std::move(obj);
    }

    void rebuild(Collider& c) {
        unbuild(c);
        build(c);
    }

    // Moves a collider's Bullet object to the pose stored in its body.
    void place(const Collider& c, ColliderBody& b) {
        // Without a shape there is nothing to move; a later build() reads the pose from the scene
        // object again.
        if (!b.object) return;
        const btTransform pose = poseOf(c, b);
        b.object->setWorldTransform(pose);
        if (auto* rb = btRigidBody::upcast(b.object.get())) {
            // Kinematic bodies take it from the motion state at the step, and get the
            // velocity of the move from it.
            if (b.motion) b.motion->setWorldTransform(pose);
            if (!b.kinematic) {
                // A script moved a dynamic body: a teleport, keeping its velocity.
                rb->setInterpolationWorldTransform(pose);
                rb->activate(true);
            }
        }
        // Bullet is told not to refresh the bounds of resting objects, so without this call
        // queries would look for a moved one in its old place.
        dynamics.updateSingleAabb(b.object.get());
    }

    // Whether a query may report this collider.
    static bool selectable(const Collider* c, LayerMask mask, bool includeTriggers, const SceneObject* ignore) {
        // Shared by the queries and trigger tests. It checks registration, then trigger state,
        // layer and the ignored subtree, and uses the trigger flag of the last build, not the
        // field.
        if (!c || !registered(*c)) return false;
        if (!includeTriggers && body(*c).trigger) return false;
        if (!(layerBit(c->object().layer()) & mask)) return false;
        return !under(c->object(), ignore);
    }
};

// ---------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(World& world) {
    if (auto* p = find(world)) return *p;
    registerKinds(world.types());
    auto owned = std::make_shared<PhysicsWorld>(world);
    // The reference is taken first because the move leaves `owned` empty.
    PhysicsWorld& ref = *owned;
    world.adopt(std::move(owned));
    return ref;
}

// Null when the world has no physics yet. Code that is leaving or tearing down uses this, as of()
// would create a new physics world.
PhysicsWorld* PhysicsWorld::find(World& world) { return world.services().find<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(world)) {
    registerKinds(world.types());
    impl_->colliderKinds[0] = &world.types().of<BoxCollider>();
    impl_->colliderKinds[1] = &world.types().of<SphereCollider>();
    impl_->colliderKinds[2] = &world.types().of<CapsuleCollider>();
    impl_->colliderKinds[3] = &world.types().of<MeshCollider>();
    impl_->rigidBodyKind = &world.types().of<RigidBody>();
    // syncTransforms() later collects the moved objects through takeMoved(), which lets it visit
    // them instead of all colliders.
    world.trackMoves();
    impl_->dynamics.setGravity(btVector3(0, -9.81f, 0));
    // Installed before any collider is added, as the filter is consulted when a pair is first
    // found.
    impl_->dynamics.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    // Scenery's bounds are refreshed when it moves, not every step.
    impl_->dynamics.setForceUpdateAllAabbs(false);
    // Moved bounds are matched against the others once a step, tree against tree, not
    // each on its own as it moves: a crowd moves every frame.
    impl_->broadphase.m_deferedcollide = true;
    // A moving bound is stretched ahead of its motion by its own half size, so a walker
    // re-enters the tree every few steps, not every step.
    impl_->broadphase.m_prediction = 1;
    world_.services().set<PhysicsWorld>(this);
    world_.addSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    world_.removeSystem(this);
    // The service entry is cleared only if it still points here, so a physics world registered
    // later is kept.
    if (world_.services().find<PhysicsWorld>() == this) world_.services().set<PhysicsWorld>(nullptr);
    // Normally empty by now (the world's objects are gone); anything left forgets us.
    for (Collider* c : impl_->colliders) {
        if (!c) continue;
        impl_->unbuild(*c);
        // With serial 0 the collider's own destructor and setters no longer turn to a physics
        // world.
        c->body_->serial = 0;
    }
}

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->dynamics.getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->dynamics.setGravity(toBt(g));
    // Bodies copy the world's gravity when they enter it; hand the new one to each.
    for (Collider* c : impl_->colliders) {
        // Bodies built without gravity keep their zero; followers and scenery have no `drives` and
        // are skipped.
        if (!c || !c->body_->drives || !c->body_->gravity) continue;
        if (auto* rb = btRigidBody::upcast(c->body_->object.get())) {
            rb->setGravity(toBt(g));
            // A body at rest would otherwise sleep on and ignore the new direction.
            rb->activate(true);
        }
    }
}

// --- Colliders and bodies entering and leaving ---------------------------------------

void PhysicsWorld::add(Collider& c) {
    ColliderBody& b = *c.body_;
    // Adding twice is harmless: the second call finds a serial and stops.
    if (b.serial != 0) return;
    b.serial = impl_->nextSerial++;
    impl_->colliders.push_back(&c);
    impl_->serials.push_back(b.serial);
    ++impl_->live;
    // With a body on the object, every collider there may change role.
    if (auto* rb = c.object().get<RigidBody>(); rb && rb->live_)
        bodyChanged(*rb);
    else
        impl_->build(c);
}

void PhysicsWorld::remove(Collider& c) {
    ColliderBody& b = *c.body_;
    if (b.serial == 0) return;
    const std::uint64_t serial = b.serial;

    // Its trigger pairs end now; a pair already reported gets its leave.
    for (auto it = impl_->pairs.begin(); it != impl_->pairs.end();) {
        // The collider may stand on either side of a key, so the whole map is searched, not just
        // the range of its own serial.
        if (it->first.first == serial || it->first.second == serial) {
            if (it->second.delivered) impl_->queuedLeaves.push_back(it->second);
            it = impl_->pairs.erase(it);
        } else {
            ++it;
        }
    }

    // Read before unbuild(), which clears the link.
    RigidBody* driven = b.drives;
    impl_->unbuild(c);
    auto pos = std::lower_bound(impl_->serials.begin(), impl_->serials.end(), serial);
    if (pos != impl_->serials.end() && *pos == serial)
        impl_->colliders[static_cast<std::size_t>(pos - impl_->serials.begin())] = nullptr;
    --impl_->live;
    // Must be zero before bodyChanged() below: its walk and driverOf() skip unregistered
    // colliders, and would otherwise bring this one straight back.
    b.serial = 0;
    b.errorLogged = false;
    // Another collider of the object may carry its body now.
    if (driven && driven->live_) bodyChanged(*driven);

    // When a handler caused the removal, the loop already running sends the leave afterwards, so
    // reports do not interleave.
    if (impl_->dispatching == 0) deliverQueuedLeaves();
}

void PhysicsWorld::bodyChanged(RigidBody& rb) {
    // Colliders on its object may change role; colliders below it change body.
    std::vector<Collider*> affected;
    // The lambda receives itself as an argument because it cannot refer to itself by name while
    // being defined.
    auto walk = [&](auto& self, SceneObject& o) -> void {
        for (const auto& comp : o.components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && Impl::registered(*c)) affected.push_back(c);
        for (SceneObject* ch : o.children()) self(self, *ch);
    };
    walk(walk, rb.object());
    // Everything goes out before anything goes in: the velocity is then safe in the RigidBody, and
    // the new driver is chosen with no old shape left in Bullet.
    for (Collider* c : affected) impl_->unbuild(*c);
    for (Collider* c : affected) impl_->build(*c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    // Only marks. Several setter calls in a row therefore cost a single rebuild, at the next query
    // or step.
    c.body_->dirty = true;
    impl_->anyDirty = true;
}

// --- Keeping up with objects ---------------------------------------------------------

void PhysicsWorld::syncTransforms() {
    Impl& im = *impl_;
    const std::uint64_t epoch = world_.transformEpoch();
    const bool moved = epoch != im.syncedEpoch;
    // Makes repeated queries cheap: with no move and no mark since the last sync, nothing is
    // visited.
    if (!moved && !im.anyDirty) return;
    world_.takeMoved(im.movedObjects);
    // Brings one collider up to date; the same steps whichever colliders are visited.
    auto follow = [&](Collider* c) {
        ColliderBody& b = *c->body_;
        const SceneObject& o = c->object();
        // Scale is baked into the shape, and the attached body decides flags and filtering, so a
        // change of either needs a rebuild. A plain move only needs place().
        if (o.lossyScale() != b.scale || im.attachedBody(*c) != b.attached) {
            im.rebuild(*c);
            return;
        }
        const Vec3 p = o.position();
        const Quat q = o.rotation();
        // The comparison is exact on purpose: a body whose pose fixedStep() has just stored stops
        // here and is not treated as teleported.
        if (p == b.position && q == b.rotation) return;
        b.position = p;
        b.rotation = q;
        im.place(*c, b);
    };
    if (im.anyDirty) {
        // Leaves no null entries, so the loop below can use each pointer unchecked.
        im.compact();
        for (Collider* c : im.colliders) {
            ColliderBody& b = *c->body_;
            if (b.dirty) {
                // A rebuild of a body's collider may rebuild its siblings; they are then current.
                if (auto* rb = im.rigidBodyOn(c->object()); rb && rb->live_)
                    bodyChanged(*rb);
                else
                    im.rebuild(*c);
                // The rebuild has read the current pose, so there is nothing left to follow.
                continue;
            }
            if (moved) follow(c);
        }
    } else {
        // Only colliders on or below a moved object can have changed; visited in the
        // order they entered the world, as a walk over all of them would.
        std::vector<Collider*>& todo = im.movedColliders;
        todo.clear();
        auto walk = [&](auto& self, const SceneObject& o) -> void {
            for (const auto& comp : o.components())
                if (Collider* c = im.asCollider(*comp); c && Impl::registered(*c)) todo.push_back(c);
            for (const SceneObject* ch : o.children()) self(self, *ch);
        };
        // A moved object may have been destroyed since; lookup then gives null and it is skipped.
        for (Handle h : im.movedObjects)
            if (auto* o = static_cast<SceneObject*>(world_.lookup(h))) walk(walk, *o);
        std::sort(todo.begin(), todo.end(),
                  [](const Collider* a, const Collider* b) { return a->body_->serial < b->body_->serial; });
        // A collider is listed twice when both its object and an ancestor moved: serials {4, 7, 4}
        // sort to {4, 4, 7} and shrink to {4, 7}.
        todo.erase(std::unique(todo.begin(), todo.end()), todo.end());
        for (Collider* c : todo)
            if (Impl::registered(*c)) follow(c);  // a rebuild above may have taken one out
    }
    im.syncedEpoch = world_.transformEpoch();
    im.anyDirty = false;
}

void PhysicsWorld::fixedStep(double dt) {
    Impl& im = *impl_;
    // Fields written directly (scene tools, the automation driver) are noticed here.
    for (Collider* c : im.colliders) {
        if (!c) continue;
        ColliderBody& b = *c->body_;
        // Colliders without a Bullet object are compared too, so correcting a bad shape field
        // directly leads to another attempt.
        bool stale = c->shapeParams() != b.params || c->isTrigger != b.trigger;
        if (const RigidBody* rb = b.drives)
            stale = stale || rb->mass != b.mass || rb->useGravity != b.gravity || rb->drag != b.drag ||
                    rb->angularDrag != b.angularDrag || Impl::kinematicFor(*rb, b.shape) != b.kinematic;
        if (stale) {
            b.dirty = true;
            im.anyDirty = true;
        }
    }
    syncTransforms();

    // With zero substeps Bullet advances exactly once by `dt`, without splitting or saving up
    // time; the fixed rhythm has to come from the caller.
    im.dynamics.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));

    // Dynamic bodies hand their new pose to their objects.
    bool wrote = false;
    for (Collider* c : im.colliders) {
        if (!c) continue;
        ColliderBody& b = *c->body_;
        // Kinematic bodies follow their objects, not the reverse, and a sleeping body has no new
        // pose to hand over.
        if (!b.drives || b.kinematic || !b.object || !b.object->isActive()) continue;
        const btTransform& t = b.object->getWorldTransform();
        const Quat q = fromBt(t.getRotation()).normalized();
        SceneObject& o = c->object();
        o.setRotation(q);
        // The reverse of poseOf(): with scale 2 and centre (0, 1, 0), unrotated, a Bullet origin
        // at y = 5 puts the object at y = 3. The rotation is set first, and the same `q` turns the
        // centre offset.
        o.setPosition(fromBt(t.getOrigin()) - q * Vec3::scaled(b.scale, c->center));
        // Read back from the object, not taken from Bullet, so the stored pose equals what
        // follow() will compare it with.
        b.position = o.position();
        b.rotation = o.rotation();
        wrote = true;
    }
    if (wrote) syncTransforms();  // colliders below a moved body follow it

    // Runs last, so that the reports reflect the poses after this step.
    updateTriggers();
}

// --- Triggers ------------------------------------------------------------------------

namespace {

// Everything a collision object overlaps (penetrates), with the query's filters.
struct OverlapCollect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    const SceneObject* selfObject = nullptr;  // its colliders are skipped
    LayerMask mask = kAllLayers;
    bool includeTriggers = true;
    const SceneObject* ignore = nullptr;
    // Has to be set before the callback is used, as needsCollision() calls it without a test.
    bool (*selectable)(const Collider*, LayerMask, bool, const SceneObject*) = nullptr;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self) return false;
        Collider* c = colliderOf(proxy);
        if (!selectable(c, mask, includeTriggers, ignore)) return false;
        return !(selfObject && &c->object() == selfObject);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports contacts that are merely near; a distance of zero or more means no
        // penetration.
        if (cp.getDistance() >= 0) return 0;  // within Bullet's margin but not touching
        const btCollisionObject* other =
            w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        // One collider can yield several contact points. Only repeats in direct succession are
        // dropped here, so users of `found` still have to remove duplicates.
        if (Collider* c = colliderOf(other); found.empty() || found.back() != c) found.push_back(c);
        return 0;
    }
};

}  // namespace

void PhysicsWorld::updateTriggers() {
    Impl& im = *impl_;
    im.compact();
    struct Now {
        Impl::Key key;
        Collider* trigger;
        Collider* other;
    };
    std::vector<Now> now;
    for (Collider* t : im.colliders) {
        ColliderBody& b = *t->body_;
        if (!b.trigger || !b.object) continue;
        OverlapCollect cb;
        cb.self = b.object.get();
        // A trigger does not react to other colliders on its own object, such as the solid shape
        // beside it.
        cb.selfObject = &t->object();
        cb.selectable = &Impl::selectable;
        im.dynamics.contactTest(b.object.get(), cb);
        for (Collider* o : cb.found) {
            const std::uint64_t ts = b.serial, os = o->body_->serial;
            // Two triggers make one pair, led by the one that entered the world first;
            // both tests usually find it, and the copies merge below.
            if (o->body_->trigger && os < ts)
                now.push_back({{os, ts}, o, t});
            else
                now.push_back({{ts, os}, t, o});
        }
    }
    // Sorted by key like the `pairs` map, which lets the two be compared in a single pass.
    std::sort(now.begin(), now.end(), [](const Now& a, const Now& b) { return a.key < b.key; });
    now.erase(std::unique(now.begin(), now.end(), [](const Now& a, const Now& b) { return a.key == b.key; }),
              now.end());

    std::vector<Impl::Pair> ended;
    std::vector<Impl::Key> began;
    {
        auto it = im.pairs.begin();
        std::size_t i = 0;
        // A merge of last step's pairs with this step's. With {(1,4), (2,5)} before and {(2,5),
        // (3,6)} now, (1,4) ends, (2,5) stays untouched and (3,6) begins. A pair whose enter was
        // never sent ends silently.
        while (it != im.pairs.end() || i < now.size()) {
            if (i == now.size() || (it != im.pairs.end() && it->first < now[i].key)) {
                if (it->second.delivered) ended.push_back(it->second);
                it = im.pairs.erase(it);
            } else if (it == im.pairs.end() || now[i].key < it->first) {
                Impl::Pair p;
                p.trigger = Ref<Collider>(now[i].trigger);
                p.other = Ref<Collider>(now[i].other);
                p.triggerObject = Ref<SceneObject>(now[i].trigger->object());
                p.otherObject = Ref<SceneObject>(now[i].other->object());
                im.pairs.emplace_hint(it, now[i].key, p);
                // Keys are kept instead of iterators because a handler may remove a collider, and
                // with it pairs from the map.
                began.push_back(now[i].key);
                ++i;
            } else {
                ++it;
                ++i;
            }
        }
    }

    // Held above zero for the whole phase, so a removal inside a handler queues its leave until
    // both sides have had their enter.
    ++im.dispatching;
    im.queuedLeaves.insert(im.queuedLeaves.begin(), ended.begin(), ended.end());
    deliverQueuedLeaves();
    for (const Impl::Key& key : began) {
        auto it = im.pairs.find(key);
        if (it == im.pairs.end() || it->second.delivered) continue;  // ended during an earlier report
        // Set before the handlers run: if one of them removes a collider of this pair, remove()
        // then knows that a leave is owed.
        it->second.delivered = true;
        // A copy, since the handlers may cause the map entry to be erased.
        Impl::Pair p = it->second;
        im.reporting.push_back({p.trigger, p.other});
        if (SceneObject* a = p.triggerObject.get(), *o = p.otherObject.get(); a && o) world_.sendTriggerEnter(*a, *o);
        // The references are resolved again because the first handler may have destroyed either
        // object.
        if (SceneObject* a = p.triggerObject.get(), *o = p.otherObject.get(); a && o) world_.sendTriggerEnter(*o, *a);
        im.reporting.pop_back();
        deliverQueuedLeaves();
    }
    --im.dispatching;
}

void PhysicsWorld::deliverQueuedLeaves() {
    // Handlers may add to the queue while it is being worked through, so it is walked by index and
    // each pair is copied out; growth could move the elements. The raised depth keeps remove()
    // from starting a second loop and clearing the queue underneath this one.
    Impl& im = *impl_;
    ++im.dispatching;
    // Leaves queued by the steps below wait their turn; the queue is re-read each time.
    for (std::size_t i = 0; i < im.queuedLeaves.size(); ++i) {
        Impl::Pair p = im.queuedLeaves[i];
        im.reporting.push_back({p.trigger, p.other});
        if (SceneObject* a = p.triggerObject.get(), *o = p.otherObject.get(); a && o) world_.sendTriggerLeave(*a, *o);
        if (SceneObject* a = p.triggerObject.get(), *o = p.otherObject.get(); a && o) world_.sendTriggerLeave(*o, *a);
        im.reporting.pop_back();
    }
    im.queuedLeaves.clear();
    --im.dispatching;
}

const TriggerContact* PhysicsWorld::currentContact() const {
    // Null outside a report. The pointer leads into the stack, so it must not be kept once the
    // handler returns.
    return impl_->reporting.empty() ? nullptr : &impl_->reporting.back();
}

// --- Queries -------------------------------------------------------------------------

namespace {

struct RayCollect : btCollisionWorld::RayResultCallback {
    LayerMask mask = kAllLayers;
    bool includeTriggers = false;
    // Chooses between keeping all hits and keeping just the nearest.
    bool all = false;
    bool (*selectable)(const Collider*, LayerMask, bool, const SceneObject*) = nullptr;
    // The exact cast: the default one is off by millimetres on round shapes.
    RayCollect() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    struct Raw {
        const btCollisionObject* object;
        btVector3 normal;
        btScalar fraction;
    };
    std::vector<Raw> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return selectable(colliderOf(proxy), mask, includeTriggers, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet may give the normal in the object's own axes, in which case the object's rotation
        // brings it into the world.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            hits.push_back({r.m_collisionObject, n, r.m_hitFraction});
            // Returning the unchanged fraction keeps the ray at full length, so hits further on
            // are still reported.
            return m_closestHitFraction;
        }
        // Shortens the ray to this hit, so later results can only be nearer, and the single entry
        // in `hits` is replaced.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hits.assign(1, {r.m_collisionObject, n, r.m_hitFraction});
        return r.m_hitFraction;
    }
};

Hit makeHit(Collider* c, Vec3 origin, Vec3 dir, float dist, const btVector3& normal) {
    Hit h;
    h.distance = dist;
    h.point = origin + dir * dist;
    h.normal = fromBt(normal).normalized();
    h.collider = Ref<Collider>(c);
    h.object = Ref<SceneObject>(c->object());
    return h;
}

}  // namespace

std::vector<Hit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                          bool includeTriggers) {
    std::vector<Hit> out;
    const Vec3 dir = direction.normalized();
    // The negated test also turns away a NaN distance, which `maxDistance <= 0` would let through.
    if (dir == Vec3{} || !(maxDistance > 0)) return out;
    // The cap keeps the end point finite: an infinite distance times a direction component of 0
    // would be NaN.
    maxDistance = std::min(maxDistance, kFar);
    syncTransforms();
    RayCollect cb;
    cb.mask = mask;
    cb.includeTriggers = includeTriggers;
    cb.all = true;
    cb.selectable = &Impl::selectable;
    const Vec3 to = origin + dir * maxDistance;
    impl_->dynamics.rayTest(toBt(origin), toBt(to), cb);
    // One hit per collider (a mesh is crossed at several triangles), nearest first.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCollect::Raw& a, const RayCollect::Raw& b) {
        // Equal distances fall back to the order of entry, so the result does not depend on how
        // Bullet walks its tree.
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return colliderOf(a.object)->body_->serial < colliderOf(b.object)->body_->serial;
    });
    std::vector<const btCollisionObject*> seen;
    for (auto& r : cb.hits) {
        // The list is sorted by now, so the first hit seen for an object is its nearest.
        if (std::find(seen.begin(), seen.end(), r.object) != seen.end()) continue;
        seen.push_back(r.object);
        out.push_back(makeHit(colliderOf(r.object), origin, dir, r.fraction * maxDistance, r.normal));
    }
    return out;
}

std::optional<Hit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                         bool includeTriggers) {
    const Vec3 dir = direction.normalized();
    if (dir == Vec3{} || !(maxDistance > 0)) return std::nullopt;
    maxDistance = std::min(maxDistance, kFar);
    // Queries bring the mirror up to date first, so objects moved since the last step are hit
    // where they are now.
    syncTransforms();
    RayCollect cb;
    cb.mask = mask;
    cb.includeTriggers = includeTriggers;
    cb.selectable = &Impl::selectable;
    impl_->dynamics.rayTest(toBt(origin), toBt(origin + dir * maxDistance), cb);
    if (cb.hits.empty()) return std::nullopt;
    const auto& r = cb.hits.front();
    // Bullet gives the hit as a fraction of the ray: 0.25 of a 40 unit ray is a distance of 10.
    return makeHit(colliderOf(r.object), origin, dir, r.fraction * maxDistance, r.normal);
}

std::optional<Hit> PhysicsWorld::linecast(Vec3 from, Vec3 to, LayerMask mask, bool includeTriggers) {
    // Identical end points have no direction to cast along, so they give no hit.
    const float length = distance(from, to);
    if (length <= 0) return std::nullopt;
    return raycast(from, to - from, length, mask, includeTriggers);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, LayerMask mask, bool includeTriggers) {
    syncTransforms();
    btSphereShape shape(std::max(radius, 1e-4f));
    // The probe is never added to the dynamics world; it exists for this one test and refers to
    // the shape above, which must outlive it.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(uprightAt(center));
    OverlapCollect cb;
    cb.self = &probe;
    cb.mask = mask;
    cb.includeTriggers = includeTriggers;
    cb.selectable = &Impl::selectable;
    impl_->dynamics.contactTest(&probe, cb);
    // Sorting by serial brings repeated finds together for the removal below and returns colliders
    // in the order they entered the world.
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Collider* a, const Collider* b) { return a->body_->serial < b->body_->serial; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    return cb.found;
}

namespace {

struct SweepCollect : btCollisionWorld::ConvexResultCallback {
    LayerMask mask = kAllLayers;
    const SceneObject* ignore = nullptr;
    btVector3 motion{0, 0, 0};
    bool (*selectable)(const Collider*, LayerMask, bool, const SceneObject*) = nullptr;
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The fixed `false` means triggers never stop a sweep.
        return selectable(colliderOf(proxy), mask, false, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces already touched and not moved into do not stop the sweep.
        if (n.dot(motion) >= -1e-6f * motion.length()) return m_closestHitFraction;
        // Shortens the sweep to this hit, so what remains at the end is the nearest surface that
        // is moved into.
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        normal = n;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

std::optional<Hit> PhysicsWorld::sweepCapsule(Vec3 from, Vec3 to, float radius, float height, LayerMask mask,
                                              const SceneObject* ignore) {
    const float length = distance(from, to);
    if (length <= 0) return std::nullopt;
    syncTransforms();
    btCapsuleShape shape = capsuleShape(radius, height);
    SweepCollect cb;
    cb.mask = mask;
    cb.ignore = ignore;
    // The direction is needed to tell surfaces moved into from those merely touched, so that a
    // capsule resting on the floor can slide along it.
    cb.motion = toBt(to - from);
    cb.selectable = &Impl::selectable;
    impl_->dynamics.convexSweepTest(&shape, uprightAt(from), uprightAt(to), cb);
    if (!cb.object) return std::nullopt;
    Collider* c = colliderOf(cb.object);
    Hit h;
    // With from and to 2 units apart, a fraction of 0.25 is a distance of 0.5.
    h.distance = cb.m_closestHitFraction * length;
    h.point = fromBt(cb.point);
    h.normal = fromBt(cb.normal).normalized();
    h.collider = Ref<Collider>(c);
    h.object = Ref<SceneObject>(c->object());
    return h;
}

Vec3 PhysicsWorld::capsulePenetration(Vec3 center, float radius, float height, LayerMask mask,
                                      const SceneObject* ignore) {
    syncTransforms();
    btCapsuleShape shape = capsuleShape(radius, height);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(uprightAt(center));
    struct Push : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self = nullptr;
        LayerMask mask = kAllLayers;
        const SceneObject* ignore = nullptr;
        bool (*selectable)(const Collider*, LayerMask, bool, const SceneObject*) = nullptr;
        // Deepest push per collider; the pushes of different colliders add up.
        std::map<std::uint64_t, btVector3> deepest;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != self && selectable(colliderOf(proxy), mask, false, ignore);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            const float d = cp.getDistance();
            if (d >= 0) return 0;
            // The normal points from the second object to the first.
            const bool first = w0->getCollisionObject() == self;
            // `d` is negative here. With d = -0.1 the push is 0.1 along the normal when the probe
            // is first, and 0.1 against it when the probe is second; either way it leads the probe
            // out.
            const btVector3 push = cp.m_normalWorldOnB * (first ? -d : d);
            const btCollisionObject* other = first ? w1->getCollisionObject() : w0->getCollisionObject();
            // btVector3 starts uninitialised: never let the map default-construct one.
            auto [slot, fresh] = deepest.try_emplace(colliderOf(other)->body_->serial, push);
            // Several contact points on one collider describe the same overlap, so the longest
            // push replaces the others instead of adding to them.
            if (!fresh && push.length2() > slot->second.length2()) slot->second = push;
            return 0;
        }
    } cb;
    cb.self = &probe;
    cb.mask = mask;
    cb.ignore = ignore;
    cb.selectable = &Impl::selectable;
    impl_->dynamics.contactTest(&probe, cb);
    btVector3 total(0, 0, 0);
    // A floor pushing up by 0.05 and a wall pushing sideways by 0.1 give (0.1, 0.05, 0). The map
    // adds them in serial order, which keeps rounding the same from run to run. With no overlap
    // the result is zero.
    for (auto& [serial, push] : cb.deepest) total += push;
    return fromBt(total);
}

// --- Inspection ----------------------------------------------------------------------

std::size_t PhysicsWorld::colliderCount() const { return impl_->live; }
// Counts driving colliders, kinematic ones included; colliders that merely follow a body are not
// in it.
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies; }
std::size_t PhysicsWorld::triggerPairCount() const { return impl_->pairs.size(); }

bool PhysicsWorld::overlapping(const Collider& a, const Collider& b) const {
    // Answers from the pairs of the last trigger update, without testing the shapes again, so
    // moves made since then do not show. Both key orders are tried because the caller need not
    // know which collider leads the pair.
    const std::uint64_t sa = a.body_->serial, sb = b.body_->serial;
    if (sa == 0 || sb == 0) return false;
    return impl_->pairs.contains({sa, sb}) || impl_->pairs.contains({sb, sa});
}

}  // namespace engine::physics
