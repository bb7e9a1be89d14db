/*
 * Translates call targets between their scene JSON and ui::CallTarget. What get() writes for an
 * argument is the form set() recognises, so the JSON type alone tells a number, a string and an
 * object path apart.
 */
#include "engine/ui/codecs.hpp"

namespace engine::detail {

using nlohmann::json;

json Codec<ui::CallTarget>::get(const ui::CallTarget& t) {
    json j = {{"target", t.target}, {"kind", t.kind}, {"operation", t.operation}};
    switch (t.arg.kind) {
        case ui::CallArg::Kind::Number:
            j["arg"] = floatJson(t.arg.number);
            break;
        case ui::CallArg::Kind::String:
            j["arg"] = t.arg.text;
            break;
        case ui::CallArg::Kind::Object:
            // Wrapped in an object because a bare string would read back as a text argument.
            j["arg"] = {{"object", t.arg.text}};
            break;
        // No "arg" key is written, which set() reads back as None.
        case ui::CallArg::Kind::None:
            break;
    }
    return j;
}

void Codec<ui::CallTarget>::set(ui::CallTarget& t, const json& j, RefResolver&) {
    if (!j.is_object()) fieldMismatch("a call target {target, kind, operation, arg}", j);
    // Unknown keys are refused so that a misspelt "arg" fails loudly instead of silently passing
    // the event's value.
    for (auto& [key, v] : j.items())
        if (key != "target" && key != "kind" && key != "operation" && key != "arg")
            throw FieldError("unknown key '" + key + "' (target, kind, operation, arg)");
    auto text = [&](const char* key) {
        // Checked first because indexing a const json with a missing key is undefined.
        if (!j.contains(key)) throw FieldError(std::string("'") + key + "' missing");
        const json& v = j[key];
        if (!v.is_string() || v.get<std::string>().empty())
            throw FieldError(std::string("'") + key + "': expected a non-empty string, got " + jsonTypeName(v));
        return v.get<std::string>();
    };
    // Filled on the side and moved into t at the end, so a throw halfway leaves t unchanged.
    ui::CallTarget out;
    out.target = text("target");
    out.kind = text("kind");
    out.operation = text("operation");
    if (j.contains("arg")) {
        const json& a = j["arg"];
        if (a.is_number()) {
            out.arg.kind = ui::CallArg::Kind::Number;
            out.arg.number = a.get<double>();
        } else if (a.is_string()) {
            out.arg.kind = ui::CallArg::Kind::String;
            out.arg.text = a.get<std::string>();
        } else if (a.is_object() && a.size() == 1 && a.contains("object") && a["object"].is_string()) {
            out.arg.kind = ui::CallArg::Kind::Object;
            out.arg.text = a["object"].get<std::string>();
        } else if (!a.is_null()) {
            throw FieldError("'arg': expected a number, a string or {\"object\": path}, got " + jsonTypeName(a));
        }
    }
    t = std::move(out);
}

}  // namespace engine::detail
