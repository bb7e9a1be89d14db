#pragma once
// Weak references. Scripts never keep raw pointers to scene objects across frames:
// they keep a Ref, which reads as empty once its target has been destroyed.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class World;
class Entity;

// Slot index plus generation; generation 0 means "no target".
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const Handle&) const = default;
};

// Looks a handle up in a live world; null if the world or the target is gone.
Entity* resolveHandle(World* world, std::uint64_t worldSerial, Handle h);
std::uint64_t worldSerialOf(const World* world);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { assign(target); }
    Ref(T& target) { assign(&target); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : world_(other.world_), serial_(other.serial_), handle_(other.handle_) {}

    T* get() const {
        if (!handle_) return nullptr;
        return static_cast<T*>(resolveHandle(world_, serial_, handle_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }
    Handle handle() const { return handle_; }

private:
    template <class U>
    friend class Ref;
    void assign(T* target);

    World* world_ = nullptr;
    std::uint64_t serial_ = 0;
    Handle handle_{};
};

}  // namespace engine
