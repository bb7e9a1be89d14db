#pragma once
// What a control does when it fires: operations called by name on components named in
// the scene (click targets, value-changed targets), then listeners added by code.
//
// Scene form of one target, in a control's "onClick" / "onValueChanged" array:
//   {"target": "Menu/Controller", "kind": "MainMenuG", "operation": "InactiveObj",
//    "arg": 3 | "text" | {"object": "Menu/Settings"}}          ("arg" is optional)
// Paths are resolved when the control fires, so a control may name objects that survive
// scene loads (the game-state object) as well as objects of its own scene. A path that
// starts with "." is relative to the control's own object ("." itself, "./Icon",
// "../Dialog"); any other path starts at the roots. Kind "SceneObject" offers
// "SetActive" with a number (0 hides, anything else shows).
// A target without "arg" passes the event's own value (a slider's value, a toggle's
// 0 or 1) when its operation takes an argument, and nothing otherwise.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reflection.hpp"

namespace engine {
class Component;
class SceneObject;
}  // namespace engine

namespace engine::ui {

struct CallArg {
    enum class Kind { None, Number, String, Object };
    Kind kind = Kind::None;
    double number = 0;
    std::string text;  // the string, or the object path for Kind::Object
};

struct CallTarget {
    std::string target;
    std::string kind;
    std::string operation;
    CallArg arg;
};

// The object a target path names, seen from `from`; null when nothing matches.
SceneObject* resolveTargetPath(SceneObject& from, std::string_view path);

// Why the target could not run as written (unknown kind, operation, argument, path), or
// empty. `eventArg` is the kind of value the firing event passes (None for a click).
std::string checkCallTarget(SceneObject& from, const CallTarget& target, Arg::Kind eventArg);

// Runs one target; returns why it did not run, or empty.
std::string callTarget(SceneObject& from, const CallTarget& target, const Arg& eventArg = {});

// Runs every target in order; failures are logged against the owner and do not stop the rest.
void fireTargets(Component& owner, const char* eventName, const std::vector<CallTarget>& targets,
                 const Arg& eventArg = {});
// Logs every target of the list that cannot run as written.
void checkTargets(Component& owner, const char* eventName, const std::vector<CallTarget>& targets, Arg::Kind eventArg);

// Listeners added by code, each removable by the id add() returned. A listener removed
// while the event fires is not called afterwards; one added while it fires waits for the
// next time.
template <class... A>
class Listeners {
public:
    using Id = std::uint64_t;

    Id add(std::function<void(A...)> fn) {
        list_.emplace_back(nextId_, std::move(fn));
        return nextId_++;
    }
    bool remove(Id id) {
        return std::erase_if(list_, [id](const auto& entry) { return entry.first == id; }) > 0;
    }
    void clear() { list_.clear(); }
    std::size_t size() const { return list_.size(); }

    void fire(A... args) const {
        std::vector<Id> ids;
        ids.reserve(list_.size());
        for (const auto& entry : list_) ids.push_back(entry.first);
        for (Id id : ids) {
            std::function<void(A...)> fn;
            for (const auto& entry : list_)
                if (entry.first == id) fn = entry.second;
            if (fn) fn(args...);
        }
    }

private:
    std::vector<std::pair<Id, std::function<void(A...)>>> list_;
    Id nextId_ = 1;
};

}  // namespace engine::ui
