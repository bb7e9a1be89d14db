#pragma once
// A node of a scene: name, tag, layer, activation, hierarchy, transform, components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/entity.hpp"
#include "engine/math.hpp"

namespace engine {

class SceneObject final : public Entity {
public:
    // From the slabs (engine/slab.hpp), like components.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31
    std::uint32_t layerBit() const { return 1u << layer_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool destroyRequested() const { return destroyRequested_; }

    // Hierarchy: children by index, in order.
    SceneObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int index) const;
    const std::vector<SceneObject*>& children() const { return children_; }
    int siblingIndex() const;
    // Re-parents; keepWorld keeps the world position and rotation.
    void setParent(SceneObject* parent, bool keepWorld = true);
    SceneObject& root();
    // "A/B/C" below this object, first match by name at each level.
    SceneObject* findChild(std::string_view path) const;
    // Names from the root down, joined with '/'.
    std::string path() const;
    bool isDescendantOf(const SceneObject& other) const;

    // Transform. Rotations are unit quaternions; Euler helpers use degrees.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        transformChanged();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q.normalized();
        transformChanged();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        transformChanged();
    }
    Vec3 localEulerAngles() const { return localRotation_.toEuler(); }
    void setLocalEulerAngles(Vec3 d) {
        localRotation_ = Quat::euler(d);
        transformChanged();
    }

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 d) { setRotation(Quat::euler(d)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    void lookAt(Vec3 target, Vec3 worldUp = {0, 1, 0});

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* component(std::string_view kind) const;
    template <class T>
    T* get() const;
    template <class T>
    T* getInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const;
    template <class T>
    T& add();
    Component& add(const TypeInfo& kind);

    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

private:
    friend class World;
    SceneObject() = default;
    void transformChanged();  // bumps the world's transform epoch

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyRequested_ = false;
    bool kept_ = false;         // roots only: survives scene loads
    bool movedListed_ = false;  // in the world's list of moved objects
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
