/*
 * Runs calls that scene data names by text: an object path, a component kind, an operation and an
 * argument. callTarget() resolves the path from the control's object, picks the component, builds
 * the argument and invokes the operation; checkCallTarget() tests the same things without running
 * anything. Both answer with a reason for failure or an empty string, and fireTargets() and
 * checkTargets() log that reason with the owner, event and list position. Nothing resolved is kept
 * between calls, so each firing looks its paths up afresh.
 */
#include "engine/ui/call_target.hpp"

#include <exception>

#include "engine/component.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine::ui {

namespace {

std::string targetText(const CallTarget& t) { return t.kind + "." + t.operation + " on '" + t.target + "'"; }

// Only a whole "." or ".." segment counts, so a path such as ".hidden" is still looked up from the
// world's roots.
bool isRelative(std::string_view path) {
    return path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
}

// The first match in component order wins when an object holds several of the kind.
Component* componentOfKind(const SceneObject& o, std::string_view kind) {
    for (auto& c : o.components())
        if (c->type().isKind(kind)) return c.get();
    return nullptr;
}

// Resolves the target object and its component; on failure says why.
struct Resolved {
    SceneObject* object = nullptr;
    Component* component = nullptr;  // null for kind "SceneObject"
    // Empty means success, and then object is set; callers test this before they touch object.
    std::string error;
};

Resolved resolve(SceneObject& from, const CallTarget& t) {
    Resolved r;
    r.object = resolveTargetPath(from, t.target);
    if (!r.object) {
        r.error = "no object '" + t.target + "'";
        return r;
    }
    if (t.kind == "SceneObject") return r;
    r.component = componentOfKind(*r.object, t.kind);
    if (!r.component) r.error = "'" + r.object->path() + "' has no " + t.kind;
    return r;
}

// The argument the target passes, or why it cannot build one.
std::optional<Arg> buildArg(SceneObject& from, const CallTarget& t, Arg::Kind opKind, const Arg& eventArg,
                            std::string& error) {
    // An argument written in the scene wins over the event's value and is passed as it is,
    // whatever opKind says; opKind matters only when none is written.
    switch (t.arg.kind) {
        case CallArg::Kind::Number:
            return Arg::number(t.arg.number);
        case CallArg::Kind::String:
            return Arg::of(t.arg.text);
        case CallArg::Kind::Object: {
            SceneObject* o = resolveTargetPath(from, t.arg.text);
            if (!o) {
                error = "argument: no object '" + t.arg.text + "'";
                return std::nullopt;
            }
            return Arg::of(o);
        }
        case CallArg::Kind::None:
            break;
    }
    // An operation without a parameter gets an empty Arg even when the event carries a value, so a
    // slider can trigger one.
    return opKind == Arg::Kind::None ? Arg{} : eventArg;
}

// number matters only when a Float is given to an Int operation: 2.5 truncates to 2, differs and
// is refused.
bool argFits(Arg::Kind op, Arg::Kind given, double number) {
    if (op == given) return true;
    if (op == Arg::Kind::Float) return given == Arg::Kind::Int;
    if (op == Arg::Kind::Int) return given == Arg::Kind::Float && number == static_cast<int>(number);
    return op == Arg::Kind::Object && given == Arg::Kind::None;  // an object operation may get none
}

// Goes through Arg::number() as buildArg() does, so the check sees the same kind of number that
// the call will pass.
Arg::Kind staticArgKind(const CallArg& a) {
    switch (a.kind) {
        case CallArg::Kind::Number:
            return Arg::number(a.number).kind;
        case CallArg::Kind::String:
            return Arg::Kind::String;
        case CallArg::Kind::Object:
            return Arg::Kind::Object;
        case CallArg::Kind::None:
            break;
    }
    return Arg::Kind::None;
}

bool isNumber(Arg::Kind k) { return k == Arg::Kind::Int || k == Arg::Kind::Float; }

}  // namespace

// Relative paths are walked one segment at a time. From Menu/Play, "../Dialog" first steps to
// Menu, then to its child Dialog. Going above a root makes cur null, which ends the walk with no
// match.
SceneObject* resolveTargetPath(SceneObject& from, std::string_view path) {
    if (!isRelative(path)) return from.world().findPath(path);
    SceneObject* cur = &from;
    while (cur && !path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // path moves on before the segment is judged, so the continue below makes progress. The
        // npos case needs its own branch: npos + 1 wraps to 0 and would yield the same path
        // forever.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            cur = cur->parent();
            continue;
        }
        cur = cur->findChild(part);
    }
    return cur;
}

// Kind and operation are judged before any path, so a misspelt operation is reported even when the
// object is missing too.
std::string checkCallTarget(SceneObject& from, const CallTarget& t, Arg::Kind eventArg) {
    Arg::Kind given = staticArgKind(t.arg);
    Arg::Kind opKind = Arg::Kind::None;
    if (t.kind == "SceneObject") {
        if (t.operation != "SetActive") return "SceneObject has no operation '" + t.operation + "'";
        // Declared as Float because argFits() lets an Int through for it, so both number kinds are
        // accepted.
        opKind = Arg::Kind::Float;
    } else {
        const TypeInfo* kind = from.world().types().find(t.kind);
        if (!kind) return "unknown component kind '" + t.kind + "'";
        const OperationInfo* op = kind->operation(t.operation);
        if (!op) return "unknown operation " + t.kind + "." + t.operation;
        opKind = op->argKind;
    }
    // Mirrors buildArg(): the event's value stands in only when no argument is written and the
    // operation wants one. A click passes None, so SetActive without "arg" is reported here.
    if (t.arg.kind == CallArg::Kind::None && opKind != Arg::Kind::None) given = eventArg;
    if (!argFits(opKind, given, t.arg.number))
        return t.kind + "." + t.operation + " takes " + argKindName(opKind) + ", the target passes " +
               argKindName(given);
    if (t.arg.kind == CallArg::Kind::Object && !resolveTargetPath(from, t.arg.text))
        return "argument: no object '" + t.arg.text + "'";
    return resolve(from, t).error;
}

std::string callTarget(SceneObject& from, const CallTarget& t, const Arg& eventArg) {
    Resolved r = resolve(from, t);
    if (!r.error.empty()) return r.error;
    // An object already asked to go can still be found by path, so it is turned away here before
    // anything runs on it.
    if (r.object->destroyRequested()) return "'" + r.object->path() + "' is being destroyed";
    std::string error;
    // A null component can only mean kind "SceneObject" here, since a missing component has
    // already returned as an error.
    if (!r.component) {
        if (t.operation != "SetActive") return "SceneObject has no operation '" + t.operation + "'";
        auto arg = buildArg(from, t, Arg::Kind::Float, eventArg, error);
        if (!arg) return error;
        if (!isNumber(arg->kind))
            return std::string("SceneObject.SetActive takes a number, got ") + argKindName(arg->kind);
        // The value sits in the member that matches its kind, so the kind decides which one is
        // read. Any nonzero value shows the object, 0.5 included.
        r.object->setActive(arg->kind == Arg::Kind::Int ? arg->i != 0 : arg->f != 0);
        return {};
    }
    // Looked up on the component's own type, while checkCallTarget() asks the kind written in the
    // scene.
    const OperationInfo* op = r.component->type().operation(t.operation);
    if (!op) return "unknown operation " + r.component->kindName() + "." + t.operation;
    auto arg = buildArg(from, t, op->argKind, eventArg, error);
    if (!arg) return error;
    // A throwing operation becomes an ordinary error text, so fireTargets() can log it and go on
    // to the next target.
    try {
        op->invoke(*r.component, *arg);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void fireTargets(Component& owner, const char* eventName, const std::vector<CallTarget>& targets, const Arg& eventArg) {
    // The list may change while it runs (a target rewiring the control); run a copy.
    std::vector<CallTarget> copy = targets;
    SceneObject& from = owner.object();
    for (std::size_t i = 0; i < copy.size(); ++i) {
        std::string error = callTarget(from, copy[i], eventArg);
        if (!error.empty())
            owner.world().log().error("object '" + from.path() + "': " + owner.kindName() + "." + eventName +
                                      " target " + std::to_string(i) + " (" + targetText(copy[i]) + "): " + error);
    }
}

// Uses the same message layout and zero-based index as fireTargets(), so a warning from the check
// and a later failure can be matched.
void checkTargets(Component& owner, const char* eventName, const std::vector<CallTarget>& targets, Arg::Kind eventArg) {
    SceneObject& from = owner.object();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::string error = checkCallTarget(from, targets[i], eventArg);
        if (!error.empty())
            owner.world().log().error("object '" + from.path() + "': " + owner.kindName() + "." + eventName +
                                      " target " + std::to_string(i) + " (" + targetText(targets[i]) + "): " + error);
    }
}

}  // namespace engine::ui
