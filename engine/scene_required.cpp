/*
 * Walks the object trees depth first and throws a SceneError at the first required field that is
 * missing or empty.
 */
#include "engine/scene_file.hpp"

#include <algorithm>

#include "engine/component.hpp"

namespace engine {

namespace {

// Numbers, booleans and objects count as filled, so 0 and false satisfy a required field.
bool empty(const nlohmann::json& v) {
    if (v.is_null()) return true;
    if (v.is_string()) return v.get_ref<const std::string&>().empty();
    if (v.is_array()) {
        if (v.empty()) return true;
        for (const auto& e : v)
            if (e.is_null()) return true;  // a reference array with a hole
    }
    return false;
}

void check(const ObjectSpec& o, const std::string& path, const std::string& file) {
    for (const ComponentSpec& c : o.components)
        for (const FieldInfo& f : c.kind->fields()) {
            if (!f.required) continue;
            // Fields are matched by address, so each spec must point at the very FieldInfo that
            // fields() yields.
            const auto given =
                std::find_if(c.fields.begin(), c.fields.end(), [&](const FieldSpec& s) { return s.field == &f; });
            if (given == c.fields.end() || empty(given->value))
                throw SceneError(file + ": object '" + path + "': field '" + c.kind->name() + "." + f.name +
                                 "' is required and left empty");
        }
    // The path grows on the way down: child "B" of root "A" is reported as 'A/B'.
    for (const ObjectSpec& ch : o.children) check(ch, path + "/" + ch.name, file);
}

}  // namespace

void checkRequiredFields(const std::vector<ObjectSpec>& roots, const std::string& file) {
    for (const ObjectSpec& o : roots) check(o, o.name, file);
}

}  // namespace engine
