#pragma once
// How the UI's own value types read and write in scene files, on the pattern of
// engine/describe.hpp. Include only in a .cpp that describes a UI kind.
//
//   vec2:         [x, y]
//   alignment:    "upperLeft" ... "lowerRight"
//   font face:    "auto" | "text" | "display"
//   call target:  see engine/ui/call_target.hpp

#include <nlohmann/json.hpp>
#include <string>

#include "engine/describe.hpp"
#include "engine/ui/call_target.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::detail {

template <>
struct Codec<ui::Vec2> {
    static std::string name() { return "vec2"; }
    static nlohmann::json get(const ui::Vec2& v) { return {floatJson(v.x), floatJson(v.y)}; }
    static void set(ui::Vec2& v, const nlohmann::json& j, RefResolver&) {
        if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + jsonTypeName(j));
        v = {readFloat(j[0]), readFloat(j[1])};
    }
};

template <>
struct Codec<ui::TextAlign> {
    static std::string name() { return "alignment"; }
    static nlohmann::json get(const ui::TextAlign& a) { return ui::textAlignName(a); }
    static void set(ui::TextAlign& a, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) fieldMismatch("an alignment name", j);
        if (!ui::parseTextAlign(j.get<std::string>(), a))
            throw FieldError("unknown alignment '" + j.get<std::string>() + "' (upperLeft ... lowerRight)");
    }
};

template <>
struct Codec<ui::FontFace> {
    static std::string name() { return "font face"; }
    static nlohmann::json get(const ui::FontFace& f) { return ui::fontFaceName(f); }
    static void set(ui::FontFace& f, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) fieldMismatch("a font face name", j);
        if (!ui::parseFontFace(j.get<std::string>(), f))
            throw FieldError("unknown font face '" + j.get<std::string>() + "' (auto, text, display)");
    }
};

template <>
struct Codec<ui::CallTarget> {
    static std::string name() { return "call target"; }
    static nlohmann::json get(const ui::CallTarget& t);
    static void set(ui::CallTarget& t, const nlohmann::json& j, RefResolver&);
};

}  // namespace engine::detail

namespace engine::ui {

// A field read and written through the component's own accessors, so a scene value
// meets the same rules (clamping) as a value set by code.
template <class T, class V, class Get, class Set>
void property(TypeBuilder<T>& t, const char* name, Get get, Set set) {
    using C = detail::Codec<V>;
    FieldInfo f;
    f.name = name;
    f.typeName = C::name();
    f.get = [get](const Component& c) { return C::get((static_cast<const T&>(c).*get)()); };
    f.set = [set](Component& c, const nlohmann::json& j, RefResolver& r) {
        V v{};
        C::set(v, j, r);
        (static_cast<T&>(c).*set)(v);
    };
    t.info().addField(std::move(f));
}

}  // namespace engine::ui
