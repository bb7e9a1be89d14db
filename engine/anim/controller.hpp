#pragma once
// Animation controllers as data: parameters, states that each play a clip, and
// transitions between states chosen by parameter conditions and/or the clip's end.
//
// content/animations/<name>.json (or inline, as the value of an Animator's controller field):
//   {
//     "parameters": {"fly": false, "AnimationNumber": 0},  bool or int, with initial values
//     "defaultState": "Idle",                              optional: the first state
//     "states": [
//       {"name": "Idle", "clip": "HeliIdle"},              a clip file under content/animations/
//       {"name": "Fly", "clip": {"length": 3, "loop": true, "tracks": [...]}},  an inline clip
//       {"name": "Parked"}                                 no clip: counts as ended at once
//     ],
//     "transitions": [                                     checked in this order, one per update
//       {"from": "Idle", "to": "Fly", "when": [{"parameter": "fly", "equals": true}]},
//       {"from": "*", "to": "Death2", "when": [{"parameter": "AnimationNumber", "equals": 2}]},
//       {"from": "Fly", "to": "Idle", "exitTime": true,
//        "when": [{"parameter": "AnimationNumber", "greater": 0}, {"parameter": "AnimationNumber", "less": 3}]}
//     ]
//   }
// "from" is a state name or "*" (any state, the default); a transition from any state
// never re-enters the state it leads to. "when" conditions all have to hold: a bool
// parameter takes "equals" with a boolean, an int parameter "equals", "greater" or
// "less" with an integer. "exitTime": true also requires the state's clip to have played
// to its end (a looping clip: through its length once). A transition needs at least one
// condition or the exit time, so no two states can flip back and forth on every frame.

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/anim/clip.hpp"

namespace engine::anim {

using ParamValue = std::variant<bool, int>;

// A clip named by file, or given inline.
struct ClipSource {
    std::string name;  // under content/animations/, when `inlineClip` is null
    ClipPtr inlineClip;
    bool empty() const { return !inlineClip && name.empty(); }

    // A string names a file, an object is an inline clip called `inlineName`; throws ClipError.
    static ClipSource parse(const nlohmann::json& j, const std::string& inlineName);
};

struct Condition {
    enum class Test { Equals, Greater, Less };
    std::string parameter;
    Test test = Test::Equals;
    ParamValue value;
    bool holds(const ParamValue& current) const;
};

struct TransitionDef {
    int from = -1;  // state index; -1 = any state
    int to = 0;
    std::vector<Condition> when;
    bool exitTime = false;
};

struct StateDef {
    std::string name;
    ClipSource clip;
};

struct Controller {
    std::string name;  // for diagnostics
    std::map<std::string, ParamValue, std::less<>> parameters;
    std::vector<StateDef> states;
    int defaultState = 0;
    std::vector<TransitionDef> transitions;

    int stateIndex(std::string_view state) const;  // -1 when there is none

    // Throws ClipError naming `name` and the offending key.
    static Controller parse(const nlohmann::json& doc, std::string name);
};

using ControllerPtr = std::shared_ptr<const Controller>;

}  // namespace engine::anim
