#pragma once
// Animation clips as data: keyframed tracks that move objects, and events that call
// operations by name on the animated object.
//
// content/animations/<name>.json (or inline, as the value of a player's clip field):
//   {
//     "length": 2.5,                     seconds, above 0 (required)
//     "loop": false,                     optional, default false
//     "tracks": [                        optional
//       {"target": "Door/Hinge",         path below the animated object; "" (default) = itself
//        "property": "rotation",         "position" | "rotation" | "scale" (local; rotation in
//                                        Euler degrees) | "active"
//        "keys": [[0, [0, 0, 0]], [2.5, [0, 90, 0]]]}   [time, value], times non-decreasing;
//                                        vectors interpolate linearly, "active" keys are
//                                        booleans and hold until the next key
//     ],
//     "events": [                        optional
//       {"time": 2.5,                    0 <= time <= length
//        "kind": "BombDiffsuer",         optional: without it every component of the
//                                        animated object that has the operation is called
//        "operation": "bombDiffuseCutSceneEnd",
//        "arg": 3}                       optional: whole JSON number = int, other number =
//                                        float, string = string
//     ]
//   }
// Unknown keys are errors, so a misspelt key never silently does nothing.
//
// An event fires once each time playback reaches its time: several in one frame in time
// order, one at the length when a clip ends, and in a looping clip once every loop (an
// event at 0 also at the start). A failing call is logged with the clip, time and
// operation; the rest play on. Once an event stops, restarts, deactivates or destroys its
// own player, the rest of that frame's events don't fire.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/component.hpp"  // Arg, with the types it needs complete

namespace engine::anim {

// A malformed clip or controller; the message names the file or clip and the key.
struct ClipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class TrackProperty { Position, Rotation, Scale, Active };

struct Track {
    std::string target;  // relative path, "" = the animated object
    TrackProperty property = TrackProperty::Position;
    std::vector<double> times;
    std::vector<Vec3> vectors;  // position, rotation (Euler degrees), scale
    std::vector<bool> flags;    // active

    // Linear between keys, held before the first and after the last.
    Vec3 vectorAt(double t) const;
    // The last key at or before t (the first key before it).
    bool flagAt(double t) const;
};

struct ClipEvent {
    double time = 0;
    std::string kind;  // "" = every component that has the operation
    std::string operation;
    Arg arg;
};

struct Clip {
    std::string name;  // for diagnostics: the file's name, or where an inline clip sits
    double length = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<ClipEvent> events;  // sorted by time, ties in file order

    // Throws ClipError naming `name` and the offending key.
    static Clip parse(const nlohmann::json& doc, std::string name);
};

using ClipPtr = std::shared_ptr<const Clip>;

}  // namespace engine::anim
