/*
 * Finds objects and components by the names a script gives and turns their fields into JSON.
 * readField() splits a dotted path, then readFrom() and readOnObject() hand it to each other,
 * moving an index along the segments and crossing a reference at a time until the last segment
 * gives the value. The segments are views into the caller's text, which has to outlive the call.
 * What cannot be found ends in a CommandError that tries to say what is there instead.
 */
#include "app/field_paths.hpp"

#include <string>
#include <vector>

#include "app/command_error.hpp"
#include "engine/world.hpp"

namespace app {

namespace {

using engine::Component;
using engine::SceneObject;

// Empty pieces are kept: "a..b" gives "a", "" and "b", and an empty text gives one empty piece.
// The result therefore has at least one element, which the users of segs[0] and parts[0] rely on.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        auto at = text.find(sep);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text = text.substr(at + 1);
    }
}

std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string fieldList(const engine::TypeInfo& type) {
    std::string out;
    for (auto& f : type.fields()) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "it has none" : "it has " + out;
}

// An exact match wins over a derived kind that comes earlier on the object. The base kind
// "Component" is turned down, since the second pass would take whichever component is first.
// Returns null when nothing fits.
const Component* findComponent(const SceneObject& o, std::string_view kind) {
    if (auto* c = o.component(kind)) return c;
    if (kind == "Component") return nullptr;
    for (auto& c : o.components())
        if (c->type().isKind(kind)) return c.get();
    return nullptr;
}

using Segments = std::vector<std::string_view>;

nlohmann::json readFrom(const Component& c, const Segments& segs, std::size_t i, bool viaReference);

// segs[i..] read on an object reached through a reference.
nlohmann::json readOnObject(const SceneObject& o, const Segments& segs, std::size_t i) {
    std::string_view s = segs[i];
    // These words are properties of the object only at the end of the path; with more segments
    // after them they are looked up as component kinds.
    if (i + 1 == segs.size()) {
        if (s == "active") return o.activeSelf();
        if (s == "activeInHierarchy") return o.activeInHierarchy();
        if (s == "name") return o.name();
    }
    const Component* c = findComponent(o, s);
    if (!c) {
        if (i + 1 == segs.size())
            throw CommandError("after the object " + quote(o.path()) +
                               " expected active, activeInHierarchy, name or a component kind and field, got " +
                               quote(s));
        throw CommandError(quote(o.path()) + " has no component " + quote(s));
    }
    if (i + 1 == segs.size())
        throw CommandError("name a field of " + std::string(s) + " after " + quote(s) + " on " + quote(o.path()));
    return readFrom(*c, segs, i + 1, false);
}

// Reads segs[i] on c; i must be a valid index. viaReference is true only when a reference led
// straight to c, and it allows names beyond c's own fields. On a DemoSpinner,
// "buddy.DemoLabel.text" reads the reference at 0, finds the DemoLabel on the target object at 1,
// and returns its text at 2.
nlohmann::json readFrom(const Component& c, const Segments& segs, std::size_t i, bool viaReference) {
    std::string_view name = segs[i];
    if (name.empty()) throw CommandError("empty name in the field path");
    const engine::FieldInfo* f = c.type().field(name);
    // The component's own fields come first, so a field called "name" hides the object's name.
    // Only an unknown name falls through to "enabled" and then, with the same index, to the
    // object.
    if (!f) {
        bool objectName =
            name == "active" || name == "activeInHierarchy" || name == "name" || findComponent(c.object(), name);
        if (viaReference && name == "enabled" && i + 1 == segs.size()) return c.enabled();
        if (viaReference && objectName) return readOnObject(c.object(), segs, i);
        throw CommandError(c.kindName() + " has no field " + quote(name) + " (" + fieldList(c.type()) + ")");
    }
    // A reference at the end of the path is returned as a value even when it is empty; only
    // following an empty one is an error.
    if (i + 1 == segs.size()) return f->get(c);
    if (!f->target)
        throw CommandError(c.kindName() + "." + std::string(name) + " is " + f->typeName +
                           ", not a single reference: cannot read ." + std::string(segs[i + 1]));
    engine::Entity* e = f->target(c);
    if (!e)
        throw CommandError(c.kindName() + "." + std::string(name) + " on " + quote(c.object().path()) +
                           " is empty: cannot read ." + std::string(segs[i + 1]));
    if (auto* target = dynamic_cast<const Component*>(e)) return readFrom(*target, segs, i + 1, true);
    if (auto* target = dynamic_cast<const SceneObject*>(e)) return readOnObject(*target, segs, i + 1);
    throw CommandError(c.kindName() + "." + std::string(name) + " points at something that is not readable");
}

}  // namespace

// Returns an object or throws. With '@', a kind the world does not know and a known kind that no
// active object carries give different errors, so a misspelt kind can be told from a missing
// object.
SceneObject& resolveObject(engine::World& world, std::string_view path) {
    if (path.starts_with('@')) {
        std::string_view kind = path.substr(1);
        if (kind.empty()) throw CommandError("'@' must be followed by a component kind");
        if (!world.types().find(kind)) throw CommandError("unknown component kind " + quote(kind));
        Component* c = world.findFirstOfKind(kind);
        if (!c) throw CommandError("no active object carries a " + std::string(kind));
        return c->object();
    }
    if (path.empty()) throw CommandError("empty object path");
    if (SceneObject* o = world.findPath(path)) return *o;
    // Name the deepest part that does exist, so a typo is easy to spot.
    auto parts = split(path, '/');
    // Tries ever longer prefixes and stops at the first gap. If "Canvas/Panel/Levl" fails but
    // "Canvas" and "Canvas/Panel" exist, the error names 'Canvas/Panel'. The full path is left
    // out, having failed above.
    std::string prefix, found;
    for (std::size_t n = 0; n + 1 < parts.size(); ++n) {
        prefix += (n ? "/" : "") + std::string(parts[n]);
        if (!world.findPath(prefix)) break;
        found = prefix;
    }
    if (found.empty()) throw CommandError("no object at " + quote(path) + " (no root named " + quote(parts[0]) + ")");
    throw CommandError("no object at " + quote(path) + " (" + quote(found) + " exists)");
}

// The lookup is shared with the const reading code; the cast lets the caller change the component
// it gets.
Component& resolveComponent(const SceneObject& object, std::string_view kind) {
    if (const Component* c = findComponent(object, kind)) return const_cast<Component&>(*c);
    std::string kinds;
    for (auto& c : object.components()) kinds += (kinds.empty() ? "" : ", ") + c->kindName();
    throw CommandError(quote(object.path()) + " has no component " + quote(kind) + " (" +
                       (kinds.empty() ? "it has none" : "it has " + kinds) + ")");
}

nlohmann::json readField(const Component& component, std::string_view fieldPath) {
    if (fieldPath.empty()) throw CommandError("empty field name");
    return readFrom(component, split(fieldPath, '.'), 0, false);
}

nlohmann::json describeObject(const SceneObject& object) {
    nlohmann::json components = nlohmann::json::object();
    for (auto& c : object.components()) {
        std::string key = c->kindName();
        // JSON keys are unique, so without the number a second component of a kind would overwrite
        // the first. Three DemoLabels become "DemoLabel", "DemoLabel (2)" and "DemoLabel (3)".
        for (int n = 2; components.contains(key); ++n) key = c->kindName() + " (" + std::to_string(n) + ")";
        nlohmann::json fields = nlohmann::json::object();
        for (auto& f : c->type().fields()) fields[f.name] = f.get(*c);
        components[key] = std::move(fields);
    }
    return {{"path", object.path()},
            {"active", object.activeSelf()},
            {"activeInHierarchy", object.activeInHierarchy()},
            {"components", std::move(components)}};
}

}  // namespace app
