#pragma once
// How scripts name objects and read fields.
//
// An object PATH is names from a root down joined with '/' ("Canvas/Level Panel/Level 3"),
// searched in the current scene's roots and the kept ones; "@Kind" is the first active
// object carrying a component of that kind.
//
// A FIELD may follow references with dots: "label.text" reads the text field of the
// component the reference field label points to. After a reference to an object, a dot
// names active, activeInHierarchy, name, or a component kind and one of its fields
// ("buddy.DemoLabel.text"). After a reference to a component, a name that is not one of
// its fields reads "enabled" or goes on to the component's object as above.

#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {
class Component;
class SceneObject;
class World;
}  // namespace engine

namespace app {

// Throw CommandError saying what was not found.
engine::SceneObject& resolveObject(engine::World& world, std::string_view path);
// The first component of that kind on the object (exact kind first, then derived kinds).
engine::Component& resolveComponent(const engine::SceneObject& object, std::string_view kind);
nlohmann::json readField(const engine::Component& component, std::string_view fieldPath);

// {"path","active","activeInHierarchy","components":{Kind:{field:value}}}. A second
// component of the same kind on one object is listed as "Kind (2)".
nlohmann::json describeObject(const engine::SceneObject& object);

}  // namespace app
