#pragma once
// Field descriptions the players share: the update mode as a word, and values that are
// a file name or an inline JSON object. Setters only parse (scene files are checked on
// detached scratch components), so they never touch the world.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/player.hpp"
#include "engine/describe.hpp"

namespace engine::anim::fields {

inline const char* modeName(UpdateMode m) { return m == UpdateMode::Unscaled ? "unscaled" : "scaled"; }

template <class T>
void player(TypeBuilder<T>& t) {
    FieldInfo f;
    f.name = "updateMode";
    f.typeName = "\"scaled\" or \"unscaled\"";
    f.get = [](const Component& c) { return nlohmann::json(modeName(static_cast<const T&>(c).updateMode)); };
    f.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        auto& mode = static_cast<T&>(c).updateMode;
        if (j == "scaled" || j == 0)
            mode = UpdateMode::Scaled;
        else if (j == "unscaled" || j == 1)
            mode = UpdateMode::Unscaled;
        else
            throw FieldError("expected \"scaled\" or \"unscaled\", got " + j.dump());
    };
    t.info().addField(std::move(f));
    t.field("speed", &T::speed);
}

// A field that names a file (a string) or holds an inline definition (an object).
// `parse(json)` builds the inline one and throws ClipError; `assign(c, name, parsed, text)` stores.
template <class T, class Get, class Assign, class Parse>
void nameOrInline(TypeBuilder<T>& t, const char* name, const char* what, Get get, Assign assign, Parse parse) {
    FieldInfo f;
    f.name = name;
    f.typeName = std::string(what) + " name or inline " + what;
    f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
    f.set = [assign, parse](Component& c, const nlohmann::json& j, RefResolver&) {
        auto& self = static_cast<T&>(c);
        if (j.is_string()) {
            assign(self, j.get<std::string>(), nullptr, std::string());
        } else if (j.is_object()) {
            try {
                assign(self, std::string(), parse(j), j.dump());
            } catch (const ClipError& e) {
                throw FieldError(e.what());
            }
        } else {
            detail::fieldMismatch("a name or an object", j);
        }
    };
    t.info().addField(std::move(f));
}

}  // namespace engine::anim::fields
