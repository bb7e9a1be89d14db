/*
 * World position, rotation and scale are worked out on demand by recursing up the parents from the
 * stored local values, so a read costs more the deeper the object sits. The world-space setters
 * run the other way: they bring the value into the parent's space, store it as local and report
 * the change to the world. Activation, re-parenting and attaching components are handed to the
 * world, which does the wider work.
 */
#include "engine/scene_object.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/slab.hpp"
#include "engine/world.hpp"

namespace engine {

void* SceneObject::operator new(std::size_t size) { return detail::slabAllocate(size); }
// The size picks the free list, so it must equal the one given at allocation; the class being
// final keeps it so.
void SceneObject::operator delete(void* p, std::size_t size) noexcept { detail::slabFree(p, size); }

void SceneObject::setLayer(int layer) {
    // layerBit() shifts a 32-bit one by this value, so anything outside the range would be an
    // undefined shift.
    if (layer < 0 || layer > 31) throw std::out_of_range("layer must be 0..31");
    layer_ = layer;
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    world().objectActivationChanged(*this);
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // A cycle would leave the parent walks in root(), path() and isDescendantOf() without an end.
    if (parent && (parent == this || parent->isDescendantOf(*this)))
        throw std::invalid_argument("an object cannot become its own descendant");
    // Read before the move: both go through the parent, and afterwards would give the pose under
    // the new one.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    world().reparent(*this, parent);
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // For "A/B" the first pass takes "A" and leaves "B"; the second finds no slash and leaves
        // nothing, which ends the loop. An empty path returns this object. There is no
        // backtracking: if two children are named "A" and only the second holds "B", the result is
        // null.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto* c : cur->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

Vec3 SceneObject::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void SceneObject::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    transformChanged();
}

Quat SceneObject::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void SceneObject::setRotation(Quat q) {
    // Undoes the parent's turn on the left, mirroring the product in rotation().
    localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
    transformChanged();
}

void SceneObject::transformChanged() { world().transformChanged(*this); }

Vec3 SceneObject::lossyScale() const {
    return parent_ ? Vec3::scaled(parent_->lossyScale(), localScale_) : localScale_;
}

Vec3 SceneObject::transformPoint(Vec3 local) const {
    Vec3 p = rotation() * Vec3::scaled(lossyScale(), local) + Vec3{};
    return position() + p;
}

Vec3 SceneObject::inverseTransformPoint(Vec3 w) const {
    // Takes back transformPoint's steps in reverse: translation, rotation, then scale.
    Vec3 d = rotation().inverse() * (w - position());
    Vec3 s = lossyScale();
    // An axis scaled to zero is divided by 1, which keeps the result finite.
    auto safe = [](float v) { return v == 0 ? 1.0f : v; };
    return {d.x / safe(s.x), d.y / safe(s.y), d.z / safe(s.z)};
}

void SceneObject::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 f = (target - position()).normalized();
    if (f.length() == 0) return;
    // Yaw about the world up, then pitch; no roll.
    float yaw = std::atan2(f.x, f.z) * 57.29577951308232f;
    // Rounding can push f.y just past 1, where asin gives NaN, hence the clamp. A target straight
    // above (f.y = 1) gives a pitch of -90.
    float pitch = -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 57.29577951308232f;
    (void)worldUp;
    setRotation(Quat::euler(pitch, yaw, 0));
}

Component* SceneObject::component(std::string_view kind) const {
    for (auto& c : components_)
        if (c->type().name() == kind) return c.get();
    return nullptr;
}

Component& SceneObject::add(const TypeInfo& kind) {
    auto c = kind.make();
    // Taken before the move, which leaves c empty.
    Component* raw = c.get();
    world().attachComponent(*this, std::move(c), kind);
    return *raw;
}

}  // namespace engine
