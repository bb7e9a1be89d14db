#pragma once
// Common base of everything a Ref can name: scene objects and their components.

#include "engine/handle.hpp"

namespace engine {

class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    Handle handle() const { return handle_; }
    World& world() const { return *world_; }

private:
    friend class World;
    World* world_ = nullptr;
    Handle handle_{};
};

template <class T>
void Ref<T>::assign(T* target) {
    if (!target) return;
    const Entity* e = target;
    world_ = &e->world();
    serial_ = worldSerialOf(world_);
    handle_ = e->handle();
}

}  // namespace engine
