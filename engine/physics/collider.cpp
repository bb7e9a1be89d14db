/*
 * Ties the scene's shape components to the physics world. Activation hands a collider to
 * PhysicsWorld, which builds its Bullet object, and deactivation takes it out again. In between, a
 * setter writes its field and calls shapeChanged(), which marks the collider for a later rebuild.
 * The shape kinds add their own fields to this shared life cycle, and static geometry can also be
 * written out as world-space triangles.
 */
#include "engine/physics/collider.hpp"

#include "engine/describe.hpp"
#include "engine/physics/bullet_glue.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine::physics {

Collider::Collider() : body_(std::make_unique<detail::ColliderBody>()) {}

Collider::~Collider() {
    // Deactivation normally took it out already; never leave Bullet pointing at freed memory.
    if (body_->serial != 0)
        if (auto* pw = PhysicsWorld::find(world())) pw->remove(*this);
}

void Collider::describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

void Collider::setTrigger(bool on) {
    isTrigger = on;
    shapeChanged();
}

void Collider::setCenter(Vec3 c) {
    center = c;
    shapeChanged();
}

// Outside the physics world there is nothing to mark: add() builds from the fields as they stand
// on activation.
void Collider::shapeChanged() {
    if (body_->serial != 0) PhysicsWorld::of(world()).colliderChanged(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    // Starts at the collider's own object; a body that is not live is passed over and the search
    // goes on upwards.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (auto* rb = o->get<RigidBody>(); rb && rb->live_) return rb;
    return nullptr;
}

// A collider whose shape could not be built keeps its serial but has no Bullet object, so both are
// tested.
bool Collider::inWorld() const { return body_->serial != 0 && body_->object != nullptr; }

bool Collider::isStaticGeometry() const { return isActiveAndEnabled() && !isTrigger && attachedRigidBody() == nullptr; }

void Collider::appendWorldTriangles(TriangleMesh& out) const {
    const SceneObject& o = object();
    const Vec3 scale = o.lossyScale();
    // The centre is scaled, then rotated, as in the Bullet pose: at (5, 0, 0) with scale 2 and
    // centre (0, 1, 0), unrotated, the origin is (5, 2, 0).
    const Vec3 origin = o.position() + o.rotation() * Vec3::scaled(scale, center);
    const Quat rot = o.rotation();
    const std::size_t first = out.vertices.size();
    appendShapeTriangles(out, scale);
    // Starts at `first`, because the mesh may already hold other colliders' vertices in world
    // space.
    for (std::size_t i = first; i < out.vertices.size(); ++i) out.vertices[i] = origin + rot * out.vertices[i];
}

void Collider::onActivate() { PhysicsWorld::of(world()).add(*this); }
void Collider::onDeactivate() {
    // find() instead of of(): leaving must not create a physics world.
    if (auto* pw = PhysicsWorld::find(world())) pw->remove(*this);
}

// --- Kinds -------------------------------------------------------------------------

ENGINE_DEFINE_KIND(BoxCollider)
void BoxCollider::describe(TypeBuilder<BoxCollider>& t) { t.inherit<Collider>().field("size", &BoxCollider::size); }
void BoxCollider::setSize(Vec3 s) {
    size = s;
    shapeChanged();
}

ENGINE_DEFINE_KIND(SphereCollider)
void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.inherit<Collider>().field("radius", &SphereCollider::radius);
}
void SphereCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}

ENGINE_DEFINE_KIND(CapsuleCollider)
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.inherit<Collider>().field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
}
void CapsuleCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    height = h;
    shapeChanged();
}

ENGINE_DEFINE_KIND(MeshCollider)
void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.inherit<Collider>().field("vertices", &MeshCollider::vertices).field("indices", &MeshCollider::indices);
}
void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<int> i) {
    vertices = std::move(v);
    indices = std::move(i);
    ++version_;
    shapeChanged();
}

}  // namespace engine::physics
