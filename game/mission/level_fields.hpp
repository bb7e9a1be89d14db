#pragma once
// Shared by the LevelManager files: a field the scene failed to provide stops the
// operation with an error naming it, the way the engine reports a failed step, instead
// of reading through an empty reference.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "engine/scene_object.hpp"

namespace game::mission_detail {

struct MissingField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T& need(const engine::Ref<T>& ref, const char* field) {
    if (T* t = ref.get()) return *t;
    throw MissingField(std::string("LevelManager.") + field + " is not set");
}

template <class T>
const T& entry(const std::vector<T>& list, int index, const char* field) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw MissingField(std::string("LevelManager.") + field + " has no entry " + std::to_string(index));
    return list[static_cast<std::size_t>(index)];
}

template <class T>
T& needAt(const std::vector<engine::Ref<T>>& list, int index, const char* field) {
    const engine::Ref<T>& ref = entry(list, index, field);
    if (T* t = ref.get()) return *t;
    throw MissingField(std::string("LevelManager.") + field + "[" + std::to_string(index) + "] is not set");
}

inline engine::SceneObject& childOf(engine::SceneObject& parent, int index) {
    if (engine::SceneObject* c = parent.child(index)) return *c;
    throw MissingField("'" + parent.path() + "' has no child " + std::to_string(index));
}

}  // namespace game::mission_detail
