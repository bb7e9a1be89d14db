/*
 * Checks how JSON becomes clips and controllers, without a world or a frame loop. Two tables feed
 * malformed documents through parseError and look for a fragment of the message, which fixes both
 * what is rejected and how the fault is located. The remaining tests parse valid clips and examine
 * the result: values sampled from tracks at chosen times, and the order and argument types of
 * events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/clip.hpp"
#include "engine/anim/controller.hpp"

using engine::Vec3;
using engine::anim::Clip;
using engine::anim::ClipError;
using engine::anim::Controller;

namespace {

// Taking `parse` as auto lets one helper serve Clip::parse and Controller::parse. Only ClipError
// is turned into text; another exception, such as a JSON syntax error, leaves the helper and fails
// the test.
std::string parseError(auto parse, const char* json) {
    try {
        parse(nlohmann::json::parse(json), "Door");
    } catch (const ClipError& e) {
        return e.what();
    }
    // Matches none of the expected fragments, so a document that is wrongly accepted fails its
    // case.
    return "(parsed)";
}

struct BadCase {
    const char* json;
    const char* message;  // a part of the error
};

TEST(ClipData, MalformedClipsNameTheClipAndKey) {
    const BadCase cases[] = {
        {R"({})", "Door: 'length' missing"},
        {R"({"length": 0})", "Door: length: must be above 0"},
        {R"({"length": "1"})", "Door: length: expected a number, got string"},
        {R"({"length": 1, "lenght": 2})", "Door: unknown key 'lenght'"},
        {R"({"length": 1, "loop": 1})", "Door: loop: expected a boolean"},
        {R"({"length": 1, "tracks": [{"property": "colour", "keys": [[0, [0,0,0]]]}]})",
         "Door: tracks[0].property: unknown property 'colour'"},
        {R"({"length": 1, "tracks": [{"property": "position", "keys": []}]})",
         "tracks[0].keys: a track needs at least one key"},
        {R"({"length": 1, "tracks": [{"property": "position", "keys": [[0.5, [0,0,0]], [0.2, [1,1,1]]]}]})",
         "tracks[0].keys[1]: key times must not decrease"},
        {R"({"length": 1, "tracks": [{"property": "scale", "keys": [[0, [1, 1]]]}]})",
         "tracks[0].keys[0]: expected [x, y, z]"},
        {R"({"length": 1, "tracks": [{"property": "active", "keys": [[0, 1]]}]})",
         "tracks[0].keys[0]: expected a boolean"},
        {R"({"length": 1, "events": [{"time": 1.5, "operation": "Go"}]})", "events[0].time: outside the clip"},
        {R"({"length": 1, "events": [{"time": -0.1, "operation": "Go"}]})", "events[0].time: outside the clip"},
        {R"({"length": 1, "events": [{"time": 0.5}]})", "events[0]: 'operation' missing"},
        {R"({"length": 1, "events": [{"time": 0.5, "operation": "Go", "arg": true}]})",
         "events[0].arg: expected a number or a string, got boolean"},
    };
    // The fragment may stand anywhere in the text, which lets a case leave out the leading name or
    // part of the path. The second parse, after <<, runs only when the check fails, to show the
    // actual message.
    for (const auto& c : cases)
        EXPECT_NE(parseError(Clip::parse, c.json).find(c.message), std::string::npos)
            << c.json << "\n -> " << parseError(Clip::parse, c.json);
}

TEST(ClipData, MalformedControllersNameTheControllerAndKey) {
    const BadCase cases[] = {
        {R"({"states": []})", "Door: states: a controller needs at least one state"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name: state 'A' twice"},
        {R"({"states": [{"name": "*"}]})", "cannot name a state"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState: no state 'B'"},
        {R"({"parameters": {"speed": 1.5}, "states": [{"name": "A"}]})",
         "parameters.speed: expected a boolean or an integer"},
        {R"({"states": [{"name": "A", "clip": 3}]})", "state 'A': expected a clip name or an inline clip"},
        {R"({"states": [{"name": "A", "clip": {"length": -1}}]})", "state 'A': length: must be above 0"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": true}]})",
         "transitions[0].to: no state 'B'"},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
         "transitions[0]: needs a \"when\" condition or \"exitTime\": true"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "x", "equals": 1}]}]})",
         "when[0].parameter: no parameter 'x'"},
        {R"({"parameters": {"fly": false}, "states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "fly", "greater": 0}]}]})",
         "bool parameter 'fly' only takes \"equals\""},
        {R"({"parameters": {"n": 0}, "states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "n", "equals": true}]}]})",
         "when[0].equals: expected an integer"},
        {R"({"parameters": {"n": 0}, "states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "n", "less": 1, "greater": 0}]}]})",
         "expected exactly one of"},
    };
    for (const auto& c : cases)
        EXPECT_NE(parseError(Controller::parse, c.json).find(c.message), std::string::npos)
            << c.json << "\n -> " << parseError(Controller::parse, c.json);
}

// Between two keys the value is a weighted mean: 1.25 lies 0.75 of the way from 0.5 to 1.5, and
// 0.75 of (10, -4, 2) is (7.5, -3, 1.5). Before the first key and after the last one, that key's
// value holds.
TEST(ClipData, VectorKeysInterpolateLinearlyAndHoldAtTheEnds) {
    Clip c = Clip::parse(nlohmann::json::parse(R"({"length": 3, "tracks": [
        {"property": "position", "keys": [[0.5, [0, 0, 0]], [1.5, [10, -4, 2]], [1.5, [20, 0, 0]], [2.5, [30, 0, 0]]]},
        {"property": "active", "keys": [[0.5, false], [1, true], [2, false]]}]})"),
                         "c");
    const auto& pos = c.tracks[0];
    // At 1.5 the later of the two keys with that time wins, giving 20 and not 10, and 2.0 is
    // halfway from 20 to 30.
    const struct {
        double t;
        Vec3 want;
    } samples[] = {
        {0, {0, 0, 0}},    {0.5, {0, 0, 0}},  {1.0, {5, -2, 1}}, {1.25, {7.5, -3, 1.5}},
        {1.5, {20, 0, 0}}, {2.0, {25, 0, 0}}, {3.0, {30, 0, 0}},  // two keys at 1.5: a jump
    };
    for (const auto& s : samples) {
        Vec3 v = pos.vectorAt(s.t);
        EXPECT_NEAR(v.x, s.want.x, 1e-5) << s.t;
        EXPECT_NEAR(v.y, s.want.y, 1e-5) << s.t;
        EXPECT_NEAR(v.z, s.want.z, 1e-5) << s.t;
    }
    // Flags do not blend. A key's value lasts until the next key's time and changes exactly on it,
    // so 0.99 is still false and 1 is true; time 0, ahead of the first key, already takes that
    // key's value.
    const auto& active = c.tracks[1];
    const std::pair<double, bool> flags[] = {{0, false},   {0.99, false}, {1, true},
                                             {1.99, true}, {2, false},    {3, false}};
    for (auto [t, want] : flags) EXPECT_EQ(active.flagAt(t), want) << t;
}

// The number 3 becomes an Int argument and 3.0 a Float, which works because the JSON library keeps
// integers and decimals apart. An event without "arg" gets the kind None.
TEST(ClipData, EventArgumentsKeepTheirJsonTypeAndEventsSortByTime) {
    Clip c = Clip::parse(nlohmann::json::parse(R"({"length": 1, "events": [
        {"time": 0.5, "operation": "C", "arg": "text"},
        {"time": 0.2, "operation": "A", "arg": 3},
        {"time": 0.5, "operation": "D"},
        {"time": 0.2, "operation": "B", "arg": 3.0}]})"),
                         "c");
    // Ends the test here on a wrong count, because the checks below index four events.
    ASSERT_EQ(c.events.size(), 4u);
    std::string order;
    for (auto& e : c.events) order += e.operation;
    EXPECT_EQ(order, "ABCD");  // by time, ties in file order
    EXPECT_EQ(c.events[0].arg.kind, engine::Arg::Kind::Int);
    EXPECT_EQ(c.events[0].arg.i, 3);
    EXPECT_EQ(c.events[1].arg.kind, engine::Arg::Kind::Float);
    EXPECT_EQ(c.events[2].arg.kind, engine::Arg::Kind::String);
    EXPECT_EQ(c.events[3].arg.kind, engine::Arg::Kind::None);
}

}  // namespace
