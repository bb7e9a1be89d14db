/*
 * Turns clip JSON into checked tracks and events, and evaluates a track at a given time.
 * Clip::parse reads the length before the events, whose times are checked against it, and sorts
 * the events at the end; malformed input throws, so no half-read clip gets out. The evaluating
 * methods do no checks of their own. They rely on parseTrack for at least one key, times that
 * never decrease, and one value per time in the list that fits the property.
 */
#include "engine/anim/clip.hpp"

#include <algorithm>

#include "engine/anim/json_read.hpp"

namespace engine::anim {

namespace {

// Index of the last key at or before t; -1 when t is before the first key.
std::ptrdiff_t keyBefore(const std::vector<double>& times, double t) {
    // upper_bound finds the first key later than t, and the one before it is wanted. With times 0,
    // 1, 1, 2 and t = 1 it finds index 3, giving 2, the later of the equal keys; t = -0.5 gives
    // -1. The search needs sorted times.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return (it - times.begin()) - 1;
}

TrackProperty propertyOf(const std::string& name, const std::string& where) {
    if (name == "position") return TrackProperty::Position;
    if (name == "rotation") return TrackProperty::Rotation;
    if (name == "scale") return TrackProperty::Scale;
    if (name == "active") return TrackProperty::Active;
    // Relies on read::fail throwing, as there is no property to return here.
    read::fail(where, "unknown property '" + name + "' (position, rotation, scale or active)");
}

Vec3 vec3(const nlohmann::json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3) read::fail(where, "expected [x, y, z], got " + read::typeOf(j));
    return {static_cast<float>(read::number(j[0], where)), static_cast<float>(read::number(j[1], where)),
            static_cast<float>(read::number(j[2], where))};
}

Track parseTrack(const nlohmann::json& j, const std::string& where) {
    read::onlyKeys(j, where, {"target", "property", "keys"});
    Track t;
    if (j.contains("target")) t.target = read::string(j["target"], where + ".target");
    if (!j.contains("property")) read::fail(where, "'property' missing");
    t.property = propertyOf(read::string(j["property"], where + ".property"), where + ".property");
    if (!j.contains("keys")) read::fail(where, "'keys' missing");
    const auto& keys = read::array(j["keys"], where + ".keys");
    // vectorAt and flagAt read the first value unchecked, so a track without keys must not get
    // through.
    if (keys.empty()) read::fail(where + ".keys", "a track needs at least one key");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string at = where + ".keys[" + std::to_string(i) + "]";
        const auto& k = keys[i];
        if (!k.is_array() || k.size() != 2) read::fail(at, "expected [time, value]");
        double time = read::number(k[0], at);
        if (time < 0) read::fail(at, "key time below 0");
        // Equal times are allowed and make a jump: with keys at 0, 1 and 1, the value moves
        // towards the second key and switches to the third at 1.
        if (!t.times.empty() && time < t.times.back()) read::fail(at, "key times must not decrease");
        t.times.push_back(time);
        // Only the list that fits the property is filled, in step with times, so one index serves
        // both.
        if (t.property == TrackProperty::Active)
            t.flags.push_back(read::boolean(k[1], at));
        else
            t.vectors.push_back(vec3(k[1], at));
    }
    return t;
}

ClipEvent parseEvent(const nlohmann::json& j, const std::string& where, double length) {
    read::onlyKeys(j, where, {"time", "kind", "operation", "arg"});
    ClipEvent e;
    if (!j.contains("time")) read::fail(where, "'time' missing");
    e.time = read::number(j["time"], where + ".time");
    // An event outside the clip would never fire: refuse it rather than lose it.
    if (e.time < 0 || e.time > length) read::fail(where + ".time", "outside the clip (0 to its length)");
    if (j.contains("kind")) e.kind = read::string(j["kind"], where + ".kind");
    if (!j.contains("operation")) read::fail(where, "'operation' missing");
    e.operation = read::string(j["operation"], where + ".operation");
    if (e.operation.empty()) read::fail(where + ".operation", "empty");
    if (j.contains("arg")) {
        const auto& a = j["arg"];
        // The integer test has to come first, since is_number also accepts integers. 3 becomes an
        // int and 3.0 a float; booleans, null, arrays and objects are refused.
        if (a.is_number_integer())
            e.arg = Arg::of(read::integer(a, where + ".arg"));
        else if (a.is_number())
            e.arg = Arg::of(static_cast<float>(read::number(a, where + ".arg")));
        else if (a.is_string())
            e.arg = Arg::of(a.get<std::string>());
        else
            read::fail(where + ".arg", "expected a number or a string, got " + read::typeOf(a));
    }
    return e;
}

}  // namespace

Vec3 Track::vectorAt(double t) const {
    std::ptrdiff_t i = keyBefore(times, t);
    if (i < 0) return vectors.front();
    auto k = static_cast<std::size_t>(i);
    // At or after the last key there is no next key to blend towards, so the last value is held.
    if (k + 1 >= times.size()) return vectors.back();
    double span = times[k + 1] - times[k];
    if (span <= 0) return vectors[k + 1];
    // Keys [0, 0, 0] at 0 and [0, 90, 0] at 2.5 give f = 0.4 at t = 1, so y is 36. Each component
    // blends on its own, so an angle going from 350 to 10 passes through 180 rather than 0.
    auto f = static_cast<float>((t - times[k]) / span);
    return vectors[k] + (vectors[k + 1] - vectors[k]) * f;
}

bool Track::flagAt(double t) const {
    std::ptrdiff_t i = keyBefore(times, t);
    // Flags switch without blending: with true at 0 and false at 2, the result is true at 1.9 and
    // false from 2 on. Times before the first key use the first flag.
    return flags[i < 0 ? 0 : static_cast<std::size_t>(i)];
}

Clip Clip::parse(const nlohmann::json& doc, std::string name) {
    Clip c;
    // The name is moved from here, so all messages below have to use c.name.
    c.name = std::move(name);
    read::onlyKeys(doc, c.name, {"length", "loop", "tracks", "events"});
    if (!doc.contains("length")) read::fail(c.name, "'length' missing");
    c.length = read::number(doc["length"], c.name + ": length");
    // Written as a negated comparison so that a NaN would be refused as well.
    if (!(c.length > 0)) read::fail(c.name + ": length", "must be above 0");
    if (doc.contains("loop")) c.loop = read::boolean(doc["loop"], c.name + ": loop");
    if (doc.contains("tracks")) {
        const auto& tracks = read::array(doc["tracks"], c.name + ": tracks");
        for (std::size_t i = 0; i < tracks.size(); ++i)
            c.tracks.push_back(parseTrack(tracks[i], c.name + ": tracks[" + std::to_string(i) + "]"));
    }
    if (doc.contains("events")) {
        const auto& events = read::array(doc["events"], c.name + ": events");
        for (std::size_t i = 0; i < events.size(); ++i)
            c.events.push_back(parseEvent(events[i], c.name + ": events[" + std::to_string(i) + "]", c.length));
        // Sorting by time lets the file list events in any order. The sort is stable, so events
        // with equal times keep their file order.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return c;
}

}  // namespace engine::anim
