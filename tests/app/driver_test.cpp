/*
 * Runs short scripts through the app's driver on a small demo world, then checks the exit code,
 * the JSON event lines, the world and the settings store. A first script goes through the
 * harness's run; a later script that must go on in the same world goes to the driver's runScript.
 * Failing scripts sit in tables that share one checker, which also proves that nothing runs after
 * the failing line. Frame counts are compared exactly, since game time moves by a fixed step and
 * not by the clock. The last tests cover custom commands and hooks, the form of the event lines,
 * and the services present while the driver and stream live.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/demo_kinds.hpp"
#include "harness.hpp"

namespace {

using apptest::Harness;
using apptest::json;
using apptest::unstamped;

// --- Failing lines -----------------------------------------------------------------

struct ErrorCase {
    const char* script;
    // Counted from 1 over the lines of `script`: for "frames 1\nfly away" the failing line is 2.
    int line;
    const char* message;  // a part of the error message
};

// Each failing script is followed by a line that must never run.
void expectFailure(const ErrorCase& c) {
    // A new world for each case, so settings, fingers and scene changes of one script cannot reach
    // the next.
    Harness h;
    // If the driver went on after the error, this line would emit a state event, which the last
    // check of this function looks for.
    std::string script = std::string(c.script) + "\nstate\n";
    EXPECT_EQ(h.run(script), app::kExitCommandFailed) << c.script;
    auto events = h.all();
    // back() needs at least one event. A fatal failure leaves just this function, so the caller's
    // loop still goes on to the next case.
    ASSERT_FALSE(events.empty()) << c.script;
    // The error must be the final event, not merely be somewhere in the output.
    const json& last = events.back();
    EXPECT_EQ(last["type"], "error") << c.script;
    EXPECT_EQ(last["line"], c.line) << c.script;
    EXPECT_NE(last.value("message", "").find(c.message), std::string::npos)
        << c.script << "\n  got: " << last.value("message", "");
    EXPECT_TRUE(h.ofType("state").empty()) << c.script;
}

TEST(DriverErrors, ScriptsAndArguments) {
    // The frame limit and the time limit agree at the usual step: 216000 frames at 60 a second are
    // 3600 s. The rows lie just past the bounds, with 216001 frames and 3600.5 s. The quoted "3"
    // fails because quotes make it a string, even where its text looks like a number.
    const ErrorCase cases[] = {
        {"frames 1\nfly away", 2, "unknown command 'fly'"},
        {"frames 1\nframes", 2, "usage: frames N"},
        {"frames 1\ninspect A B", 2, "usage: inspect PATH"},
        {"frames 1\nget \"Board DemoSpinner speed", 2, "unterminated quote"},
        {"frames -1", 1, "N must be a whole number of at least 0"},
        {"frames 1.5", 1, "N must be a whole number"},
        {"frames \"3\"", 1, "N must be a number"},
        {"advance -1", 1, "negative"},
        {"advance soon", 1, "SECONDS must be a number"},
        {"frames 1\nuntil-scene Next 0.5", 2, "scene 'Next' not reached within 0.5 s; the current scene is 'Start'"},
        {"until-scene Next -1", 1, "must not be negative"},
        // Bounds that let a line finish, checked before the first frame: nothing runs.
        {"frames 1\nadvance 3600.5", 2, "SECONDS must be at most 3600 s"},
        {"frames 1\nuntil-scene Next 1e308", 2, "the timeout must be at most 3600 s"},
        {"frames 1\nframes 216001", 2, "N must be at most 216000"},
        {"frames 1\nexpect-scene Next", 2, "expected scene 'Next', the current scene is 'Start'"},
    };
    for (const auto& c : cases) expectFailure(c);
}

TEST(DriverErrors, ObjectsComponentsAndFields) {
    const ErrorCase cases[] = {
        {"frames 1\ninspect Nowhere", 2, "no object at 'Nowhere' (no root named 'Nowhere')"},
        {"frames 1\ninspect \"Canvas/Level Panel/Level 9\"", 2, "('Canvas/Level Panel' exists)"},
        {"frames 1\ninspect @Nope", 2, "unknown component kind 'Nope'"},
        {"frames 1\ninspect @", 2, "'@' must be followed by a component kind"},
        {"frames 1\nget Board Nope speed", 2, "'Board' has no component 'Nope' (it has DemoSpinner)"},
        {"frames 1\nget Board DemoSpinner sped", 2, "DemoSpinner has no field 'sped' (it has speed, angle"},
        {"frames 1\nget Board DemoSpinner speed.x", 2, "DemoSpinner.speed is float, not a single reference"},
        {"frames 1\ncall Board DemoSpinner Follow\nget Board DemoSpinner buddy.active", 3,
         "DemoSpinner.buddy on 'Board' is empty"},
        {"frames 1\nget Board DemoSpinner buddy.visible", 2,
         "after the object 'Canvas/Hidden' expected active, activeInHierarchy, name"},
        {"frames 1\nget Board DemoSpinner buddy.Nope.text", 2, "'Canvas/Hidden' has no component 'Nope'"},
        {"frames 1\nget Board DemoSpinner buddy.DemoLabel", 2, "name a field of DemoLabel"},
        {"frames 1\nget Board DemoSpinner label.colour", 2, "DemoLabel has no field 'colour' (it has text)"},
        {"frames 1\nget Board DemoSpinner label.DemoLabel.colour", 2, "DemoLabel has no field 'colour'"},
        {"frames 1\nget Board DemoSpinner label..text", 2, "empty name"},
        {"frames 1\nexpect Board DemoSpinner spede 1", 2, "DemoSpinner has no field 'spede'"},
    };
    for (const auto& c : cases) expectFailure(c);
}

TEST(DriverErrors, Operations) {
    // In a call, a bare word is taken as an object path, so Rename Bob fails on the lookup
    // although Rename takes a string. Quoted text is a string, but an operation that takes an
    // object still looks it up, as Follow "No Such" shows.
    const ErrorCase cases[] = {
        {"frames 1\ncall Board DemoSpinner Fly", 2, "DemoSpinner has no operation 'Fly' (it has Spin, SetSpeed"},
        {"frames 1\ncall Board Nope Spin", 2, "'Board' has no component 'Nope'"},
        {"frames 1\ncall Nowhere DemoSpinner Spin", 2, "no object at 'Nowhere'"},
        {"frames 1\ncall Board DemoSpinner SetSpeed \"fast\"", 2, "DemoSpinner.SetSpeed takes a float, got a string"},
        {"frames 1\ncall Board DemoSpinner SetSpeed", 2, "DemoSpinner.SetSpeed takes a float, got no argument"},
        {"frames 1\ncall Board DemoSpinner Spin 3", 2, "DemoSpinner.Spin takes no argument, got an int"},
        {"frames 1\ncall Board DemoSpinner Rename Bob", 2, "no object at 'Bob'"},
        {"frames 1\ncall Board DemoSpinner Follow 3", 2, "DemoSpinner.Follow takes an object, got an int"},
        {"frames 1\ncall Board DemoSpinner Follow \"No Such\"", 2, "no object at 'No Such'"},
        {"frames 1\ncall Board DemoSpinner Follow Nowhere", 2, "no object at 'Nowhere'"},
    };
    for (const auto& c : cases) expectFailure(c);
}

TEST(DriverErrors, ExpectationsAndSettings) {
    // Type counts as well as text: the bare 3 is a number and does not match the label's string
    // "3". The setting limits follow from the stored types: 3000000000 is above the largest 32-bit
    // int, 2147483647, and 1e39 is above the largest float, about 3.4e38.
    const ErrorCase cases[] = {
        {"frames 1\nexpect Board DemoSpinner speed 0.2", 2, "expected DemoSpinner.speed of 'Board' to be 0.2, got 0.1"},
        {"frames 1\nexpect \"Canvas/Level Panel/Level 3\" DemoLabel text 3", 2, "to be 3, got \"3\""},
        {"frames 1\nexpect Board DemoSpinner label.text \"4\"", 2, "to be \"4\", got \"3\""},
        {"frames 1\nexpect Board DemoSpinner buddy null", 2, "to be null, got \"Canvas/Hidden\""},
        {"setting a int 1\nexpect-setting a absent", 2, "expected no setting 'a', it holds 1 (int)"},
        {"setting a float 0.5\nexpect-setting a 0.25", 2, "it holds 0.5 (float)"},
        {"expect-setting a 1", 1, "expected setting 'a' to be 1, it is absent"},
        {"expect-setting a lots", 1, "the expected value must be a number"},
        {"setting a double 1", 1, "the setting type must be int or float, got 'double'"},
        {"setting a int 1.5", 1, "an int setting takes a whole number in the 32-bit range"},
        {"setting a int 3000000000", 1, "32-bit range"},
        {"setting a float 1e39", 1, "out of the float range"},
        {"setting a int many", 1, "the value must be a number"},
    };
    for (const auto& c : cases) expectFailure(c);
}

TEST(DriverErrors, KeysAndControls) {
    // The order of checks shows in the messages. An inactive target or a bad VALUE is reported
    // before the missing UI system, so those rows do not get the "no UI system" text. Inner is
    // refused because its parent is off, although its own flag is on. The finger rows depend on
    // earlier lines: a finger must be up before down, and down before move or up.
    const ErrorCase cases[] = {
        {"key hyperspace down", 1, "unknown key 'hyperspace'"},
        {"key escape sideways", 1, "the key action must be down or up, got 'sideways'"},
        {"focus away", 1, "the focus change must be lost or gained, got 'away'"},
        {"focus", 1, "usage: focus lost|gained"},
        {"frames 1\nclick Nowhere", 2, "no object at 'Nowhere'"},
        {"frames 1\nclick Canvas/Hidden", 2, "'Canvas/Hidden' is inactive"},
        {"frames 1\nclick Canvas/Hidden/Inner", 2, "'Canvas/Hidden/Inner' is inactive"},
        {"frames 1\nclick Board", 2, "cannot click 'Board': this world has no UI system"},
        {"frames 1\nslide Board 0.5", 2, "cannot slide 'Board': this world has no UI system"},
        {"frames 1\nslide Board loud", 2, "VALUE must be a number"},
        {"frames 1\nslide Canvas/Hidden 1", 2, "is inactive"},
        {"touch 1 wiggle 3 4", 1, "the touch action must be down or move or up, got 'wiggle'"},
        {"touch one down 3 4", 1, "the finger id must be a number"},
        {"touch 1.5 down 3 4", 1, "the finger id must be a whole number"},
        {"touch 1 down 3", 1, "usage: touch ID down X Y"},
        {"touch 1 down 3 4\ntouch 1 down 5 6", 2, "finger 1 is already down"},
        {"touch 2 move 3 4", 1, "finger 2 is not down"},
        {"touch 1 down 3 4\ntouch 1 up\ntouch 1 up", 3, "finger 1 is not down"},
        {"touch 1 down 3 4\ntouch 1 up 3 4", 2, "usage: touch ID up"},
        {"touch 1 down 3 y", 1, "Y must be a number"},
        {"show Canvas/Hidden", 1, "usage: show PATH on|off"},
        {"frames 1\nshow Canvas/Hidden open", 2, "the state must be on or off, got 'open'"},
        {"frames 1\nshow Nowhere on", 2, "no object at 'Nowhere'"},
    };
    for (const auto& c : cases) expectFailure(c);
}

// A dialog opened and closed by hand, as a screenshot script draws one: what is below it
// comes and goes with it.
TEST(DriverUi, ShowSwitchesAnObjectOnAndOff) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\nshow Canvas/Hidden on\nframes 1"), app::kExitOk);
    // The parent is checked by its own flag and the child by its state in the hierarchy, since
    // `show` changes the parent's flag and the child just follows.
    EXPECT_TRUE(h.world.findPath("Canvas/Hidden")->activeSelf());
    EXPECT_TRUE(h.world.findPath("Canvas/Hidden/Inner")->activeInHierarchy());
    // Goes straight to the driver so that the object switched on above is still on in the same
    // world.
    ASSERT_EQ(h.driver->runScript("show Canvas/Hidden off\nframes 1"), app::kExitOk);
    EXPECT_FALSE(h.world.findPath("Canvas/Hidden")->activeSelf());
    EXPECT_FALSE(h.world.findPath("Canvas/Hidden/Inner")->activeInHierarchy());
}

TEST(DriverErrors, EveryLineIsCheckedBeforeAnyRuns) {
    Harness h;
    EXPECT_EQ(h.run("frames 10\nsetting a int 1\nadvance\n"), app::kExitCommandFailed);
    EXPECT_EQ(h.world.time().frameCount(), 0);
    EXPECT_FALSE(h.store.lookup("a"));
    // The error is the sole event. Even the scene event of Start is missing, because that one
    // comes with the first frame.
    EXPECT_EQ(h.all().size(), 1u);
    EXPECT_EQ(h.one("error"), (json{{"type", "error"}, {"line", 3}, {"message", "usage: advance SECONDS"}}));
}

TEST(DriverErrors, NoActiveCarrierOfAKind) {
    Harness h;
    ASSERT_EQ(h.run("frames 1"), app::kExitOk);
    // Board is the one DemoSpinner carrier in the scene. An @ path skips inactive objects, so
    // switching Board off leaves nothing to find.
    h.world.findPath("Board")->setActive(false);
    EXPECT_EQ(h.driver->runScript("get @DemoSpinner DemoSpinner speed"), app::kExitCommandFailed);
    EXPECT_EQ(h.ofType("error").at(0)["message"], "no active object carries a DemoSpinner");
}

// --- Time --------------------------------------------------------------------------

TEST(DriverTime, FramesAndAdvanceRunExactFrameCounts) {
    struct Case {
        // Seconds of game time per frame. `advance` divides its seconds by this: at 1/60, "frames
        // 3" and "advance 1" make 3 + 60 = 63 frames, and at 1/30, 0.05 s is 1.5 frames and
        // becomes 2.
        double step;
        const char* script;
        std::int64_t frames;
    } cases[] = {
        {1.0 / 60, "frames 3\nadvance 1", 63},
        {1.0 / 60, "advance 0", 0},
        {1.0 / 60, "advance 0.5\nadvance 0.5", 60},
        {0.02, "advance 0.1", 5},
        {1.0 / 30, "advance 0.05", 2},  // rounded up to whole frames
        {0.25, "advance 1", 4},
        {0.1, "frames 0\nframes 7", 7},
    };
    for (const auto& c : cases) {
        Harness h(app::standardAutomation(), c.step);
        EXPECT_EQ(h.run(c.script), app::kExitOk) << c.script;
        EXPECT_EQ(h.world.time().frameCount(), c.frames) << c.script << " at step " << c.step;
        // Compared with a tolerance because a step such as 1/60 has no exact binary form.
        EXPECT_NEAR(h.world.time().unscaledTotal(), c.step * static_cast<double>(c.frames), 1e-9);
    }
}

TEST(DriverTime, ATimeBeyondAnyFrameCountIsTheLargestCount) {
    Harness h;
    // 1e300 s at 60 frames a second does not fit in 64 bits, and converting such a double to an
    // integer is undefined in C++, so the result has to be capped first. The next line is large
    // but fits: 1e12 x 60 = 6e13, exact to the frame.
    EXPECT_EQ(h.driver->framesFor(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(h.driver->framesFor(1e12), 60'000'000'000'000);
}

TEST(DriverTime, UntilSceneStopsOnTheFrameTheSceneLoads) {
    Harness h;
    // Frame 1 loads Start and frame 2 loads Next. The second "until-scene Next" finds the scene
    // already current and runs no frame, which is why the count below stays at 2.
    EXPECT_EQ(h.run("until-scene Start\n"
                    "call Director DemoDirector Go\n"
                    "until-scene Next\n"
                    "until-scene Next\n"
                    "expect-scene Next"),
              app::kExitOk);
    EXPECT_EQ(h.world.time().frameCount(), 2);
    auto scenes = h.ofType("scene");
    ASSERT_EQ(scenes.size(), 2u);
    // The frame and time stamps are taken off before the comparison; the frame of the second event
    // is checked by itself below.
    EXPECT_EQ(unstamped(scenes[0]), (json{{"type", "scene"}, {"name", "Start"}}));
    EXPECT_EQ(scenes[1]["name"], "Next");
    EXPECT_EQ(scenes[1]["frame"], 2);
}

TEST(DriverTime, UntilSceneTimesOutAfterItsTimeout) {
    Harness h;
    EXPECT_EQ(h.run("frames 1\nuntil-scene Next 0.5"), app::kExitCommandFailed);
    // One frame from the first line, then 0.5 s x 60 = 30 frames of waiting.
    EXPECT_EQ(h.world.time().frameCount(), 31);
    EXPECT_EQ(h.ofType("error").at(0)["frame"], 31);
}

TEST(DriverTime, UntilSceneWaitsThirtySecondsByDefault) {
    // The coarse step keeps the wait short: 30 s / 0.25 s = 120 frames.
    Harness h(app::standardAutomation(), 0.25);
    EXPECT_EQ(h.run("until-scene Elsewhere"), app::kExitCommandFailed);
    EXPECT_EQ(h.world.time().frameCount(), 120);
}

// --- Reading objects ---------------------------------------------------------------

TEST(DriverRead, GetFollowsReferencesThroughDots) {
    struct Case {
        // The dotted path after the component's name. A reference that ends the path prints as the
        // path of its object, whether it refers to a component (label) or to an object (buddy).
        // From a component one can go on to its own fields, to its object's name and active state,
        // or to a component named by kind.
        const char* field;
        json value;
    } cases[] = {
        {"speed", 0.1},
        {"counter", 0},
        {"label", "Canvas/Level Panel/Level 3"},
        {"label.text", "3"},
        {"label.enabled", true},
        {"label.name", "Level 3"},
        {"label.active", true},
        {"label.DemoLabel.text", "3"},
        {"buddy", "Canvas/Hidden"},
        {"buddy.active", false},
        {"buddy.activeInHierarchy", false},
        {"buddy.name", "Hidden"},
        {"buddy.DemoLabel.text", "hidden"},
    };
    for (const auto& c : cases) {
        Harness h;
        ASSERT_EQ(h.run(std::string("frames 1\nget Board DemoSpinner ") + c.field), app::kExitOk) << c.field;
        EXPECT_EQ(h.one("get"), (json{{"type", "get"},
                                      {"path", "Board"},
                                      {"component", "DemoSpinner"},
                                      {"field", c.field},
                                      {"value", c.value}}))
            << c.field;
    }
}

TEST(DriverRead, FloatsPrintAsTheirShortestText) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\nget Board DemoSpinner speed"), app::kExitOk);
    // Checked on the raw text, since parsing would hide extra digits. The closing brace in the
    // pattern makes sure none follow: widened to double, the float 0.1 would print as
    // 0.10000000149011612.
    EXPECT_NE(h.out.str().find("\"value\":0.1}"), std::string::npos) << h.out.str();
}

TEST(DriverRead, KindPathsFindTheFirstActiveCarrierKeptObjectsFirst) {
    struct Case {
        const char* path;
        // The event gives the real path of the object found and not the @ form that was asked for.
        // Breaker carries a DemoDirector too, but Director comes before it in the scene.
        const char* resolved;
    } cases[] = {
        {"@DemoSpinner", "Board"},
        {"@DemoLabel", "Keeper"},  // kept roots come first
        {"@DemoDirector", "Director"},
    };
    for (const auto& c : cases) {
        Harness h;
        ASSERT_EQ(h.run(std::string("frames 1\ninspect ") + c.path), app::kExitOk) << c.path;
        EXPECT_EQ(h.one("inspect")["path"], c.resolved) << c.path;
    }
}

TEST(DriverRead, InspectShowsActivationAndEveryComponentsFields) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\n"
                    "inspect \"Canvas/Level Panel/Level 3\"\n"
                    "inspect Canvas/Hidden/Inner\n"
                    "inspect Twin"),
              app::kExitOk);
    auto inspected = h.ofType("inspect");
    ASSERT_EQ(inspected.size(), 3u);
    EXPECT_EQ(unstamped(inspected[0]), (json{{"type", "inspect"},
                                             {"path", "Canvas/Level Panel/Level 3"},
                                             {"active", true},
                                             {"activeInHierarchy", true},
                                             {"components", {{"DemoLabel", {{"text", "3"}}}}}}));
    // Inner's own flag is on while its parent is off, so the two values differ; a test on an
    // object without an inactive parent could not tell them apart.
    EXPECT_EQ(inspected[1]["active"], true);
    EXPECT_EQ(inspected[1]["activeInHierarchy"], false);
    // Twin carries two components of one kind. The second gets a number in its key, because a JSON
    // object would otherwise keep just one of them.
    EXPECT_EQ(inspected[2]["components"],
              (json{{"DemoLabel", {{"text", "first"}}}, {"DemoLabel (2)", {{"text", "second"}}}}));
}

TEST(DriverRead, TreeListsEveryObjectDepthFirstKeptFirst) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\ntree"), app::kExitOk);
    json tree = h.one("tree");
    std::vector<std::string> paths;
    for (auto& o : tree["objects"]) paths.push_back(o["path"]);
    // The index checks below rely on this order: entry 6 is Canvas/Hidden and entry 8 is Board. An
    // object added to the Start scene shifts them.
    EXPECT_EQ(paths, (std::vector<std::string>{"Keeper", "Director", "Breaker", "Canvas", "Canvas/Level Panel",
                                               "Canvas/Level Panel/Level 3", "Canvas/Hidden", "Canvas/Hidden/Inner",
                                               "Board", "Twin"}));
    const json& board = tree["objects"][8];
    EXPECT_EQ(board["tag"], "Prop");
    EXPECT_EQ(board["layer"], 3);
    EXPECT_EQ(board["components"]["DemoSpinner"]["label"], "Canvas/Level Panel/Level 3");
    EXPECT_EQ(tree["objects"][6]["activeInHierarchy"], false);
}

TEST(DriverRead, KeptObjectsAreFoundByPathInTheNextScene) {
    Harness h;
    // Keeper belongs to Start but is still found by the same path once Next is loaded, while Exit
    // is looked up after the change, as part of the new scene.
    ASSERT_EQ(h.run("frames 1\n"
                    "call Director DemoDirector Go\n"
                    "until-scene Next\n"
                    "expect Keeper DemoLabel text kept\n"
                    "get Exit DemoDirector quitAfter"),
              app::kExitOk);
    EXPECT_EQ(h.one("get")["value"], 1);
}

TEST(DriverRead, ExpectComparesAsJson) {
    Harness h;
    // Numbers compare by value, so 0.0 and 0 are both accepted where they fit. A bare word such as
    // kept counts as text here, unlike in a call, where it would be an object path. The line on
    // buddy.active has to come before Follow, which empties buddy.
    EXPECT_EQ(h.run("frames 1\n"
                    "expect Board DemoSpinner speed 0.1\n"
                    "expect Board DemoSpinner pulses 0.0\n"
                    "expect Board DemoSpinner counter 0\n"
                    "expect \"Canvas/Level Panel/Level 3\" DemoLabel text \"3\"\n"
                    "expect Keeper DemoLabel text kept\n"
                    "expect Board DemoSpinner label \"Canvas/Level Panel/Level 3\"\n"
                    "expect Board DemoSpinner label.text \"3\"\n"
                    "expect Board DemoSpinner buddy.active false\n"
                    "call Board DemoSpinner Follow\n"
                    "expect Board DemoSpinner buddy null\n"),
              app::kExitOk)
        << h.out.str();
    EXPECT_TRUE(h.ofType("error").empty());
}

// --- Acting on the game ------------------------------------------------------------

TEST(DriverAct, CallPassesNumbersStringsAndObjects) {
    struct Case {
        // The end of the call line: the operation and its argument. Rename "12" needs its quotes,
        // without which 12 would be a number and not a name.
        const char* call;
        const char* path;  // where the spinner is afterwards
        const char* field;
        json value;
    } cases[] = {
        {"SetSpeed 45.5", "Board", "speed", 45.5},
        {"SetSpeed 7", "Board", "speed", 7},
        {"SetSpeed -0.25", "Board", "speed", -0.25},
        {"Rename \"Big Board\"", "Big Board", "speed", 0.1},
        {"Rename \"12\"", "12", "counter", 0},
        {"Follow \"Canvas/Level Panel\"", "Board", "buddy", "Canvas/Level Panel"},
        {"Follow @DemoDirector", "Board", "buddy", "Director"},
        {"Follow Canvas/Hidden/Inner", "Board", "buddy", "Canvas/Hidden/Inner"},
        {"Spin", "Board", "counter", 1},
        {"ToggleBuddy", "Board", "buddy.active", true},
    };
    for (const auto& c : cases) {
        Harness h;
        // The object is read back under the path it has after the call, since Rename changes it.
        // The quotes around the path keep "Big Board" one argument.
        std::string script = std::string("frames 1\ncall Board DemoSpinner ") + c.call + "\nget \"" + c.path +
                             "\" DemoSpinner " + c.field;
        ASSERT_EQ(h.run(script), app::kExitOk) << script << "\n" << h.out.str();
        EXPECT_EQ(h.one("get")["value"], c.value) << c.call;
    }
}

TEST(DriverAct, SettingsAreWrittenWithTheirType) {
    Harness h;
    EXPECT_EQ(h.run("setting lives int -4\n"
                    "setting volume float 0.75\n"
                    "setting volume float 0.1\n"
                    "expect-setting lives -4\n"
                    "expect-setting volume 0.1\n"
                    "expect-setting never absent"),
              app::kExitOk)
        << h.out.str();
    // A stored value has a field for each type; the one that is not in use is compared as 0. The
    // float is compared with 0.1f, the value it has after narrowing.
    EXPECT_EQ(h.store.lookup("lives"), (platform::StoredValue{platform::StoredValue::Type::Int, -4, 0}));
    EXPECT_EQ(h.store.lookup("volume"), (platform::StoredValue{platform::StoredValue::Type::Float, 0, 0.1f}));
}

TEST(DriverAct, ASettingsBurstWritesOnceAFrameAndReportsItsSpread) {
    struct Case {
        const char* script;
        std::int64_t frames;
        // The writes take turns between the two keys, starting with "Burst A", and each stores its
        // own index. Five writes put 0, 2, 4 under A and 1, 3 under B, so the last values are 4
        // and 3. With a single write, B is never set.
        std::optional<std::int32_t> a, b;  // the last values under "Burst A" and "Burst B"
    } cases[] = {
        {"settings-burst 0", 0, std::nullopt, std::nullopt},
        {"settings-burst 1", 1, 0, std::nullopt},
        {"settings-burst 5", 5, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Harness h;
        ASSERT_EQ(h.run(c.script), app::kExitOk) << h.out.str();
        EXPECT_EQ(h.world.time().frameCount(), c.frames);
        auto read = [&](const char* key) -> std::optional<std::int32_t> {
            auto v = h.store.lookup(key);
            return v ? std::optional(v->i) : std::nullopt;
        };
        EXPECT_EQ(read("Burst A"), c.a);
        EXPECT_EQ(read("Burst B"), c.b);
        const json e = h.one("settings-burst");
        EXPECT_EQ(e["writes"], c.frames);
        // Without a write there is nothing to measure, so the percentile is left out rather than
        // given as 0.
        if (c.frames == 0) {
            EXPECT_FALSE(e.contains("p50_us"));
        } else {
            // The times depend on the machine, so just their order is checked: median, 99th
            // percentile, maximum.
            EXPECT_LE(e["p50_us"].get<double>(), e["p99_us"].get<double>());
            EXPECT_LE(e["p99_us"].get<double>(), e["max_us"].get<double>());
        }
    }
    EXPECT_EQ(Harness().run("settings-burst -1"), app::kExitCommandFailed);
}

// A store that counts the durable saves asked of it.
class FlushCountingStore final : public platform::SettingsStore {
public:
    std::int32_t getInt(std::string_view key, std::int32_t d) override { return inner_.getInt(key, d); }
    void setInt(std::string_view key, std::int32_t v) override { inner_.setInt(key, v); }
    float getFloat(std::string_view key, float d) override { return inner_.getFloat(key, d); }
    void setFloat(std::string_view key, float v) override { inner_.setFloat(key, v); }
    // Counts the request and reports success. Nothing is passed on to the inner store, which lives
    // in memory.
    bool flush() override {
        ++flushes;
        return true;
    }
    std::optional<platform::StoredValue> lookup(std::string_view key) override { return inner_.lookup(key); }
    std::map<std::string, platform::StoredValue> all() override { return inner_.all(); }
    int flushes = 0;

private:
    platform::MemorySettingsStore inner_;
};

TEST(DriverAct, SavePointsAskTheStoreForADurableSave) {
    struct Case {
        const char* script;
        // Total over the whole run, so the save at the first scene's load is part of each number.
        // Losing focus, quitting and loading another scene add one each; gaining focus and running
        // further frames add none.
        int flushes;
    } cases[] = {
        {"frames 2", 1},  // the first scene's load
        {"frames 2\nfocus lost", 2},
        {"frames 2\nfocus lost\nfocus gained\nframes 1", 2},
        {"frames 2\nquit", 2},
        {"frames 1\ncall Director DemoDirector Go\nuntil-scene Next", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Put together by hand, because the driver has to be given the counting store. Locals are
        // destroyed in reverse order, so the driver goes before the store, the event stream and
        // the world it was given.
        engine::World world(engine::WorldConfig{TESTS_APP_CONTENT, 7});
        app::registerKinds(world.types());
        std::ostringstream out;
        app::EventStream events(world, out);
        FlushCountingStore store;
        app::Driver driver(world, store, events, app::standardAutomation(), 1.0 / 60.0);
        world.loadScene("Start");
        EXPECT_EQ(driver.runScript(c.script), app::kExitOk) << out.str();
        EXPECT_EQ(store.flushes, c.flushes);
    }
}

TEST(DriverAct, KeysAreHeldInTheEngineInputUntilReleased) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\nkey escape down\nframes 2"), app::kExitOk);
    EXPECT_TRUE(h.world.input().isDown("escape"));
    auto countBack = [&] {
        auto m = h.logMessages();
        return std::count(m.begin(), m.end(), "director: back pressed");
    };
    // Two objects in Start, Director and Breaker, carry a director, so one press logs two lines.
    // The further frame with the key still down adds none.
    EXPECT_EQ(countBack(), 2);  // once per director in the scene, on the first frame it is held
    // Released for a frame and pressed again, the key counts as a new press: two more lines make
    // four.
    ASSERT_EQ(h.driver->runScript("key escape up\nframes 1\nkey escape down\nframes 1"), app::kExitOk);
    EXPECT_EQ(countBack(), 4);
    ASSERT_EQ(h.driver->runScript("key escape up"), app::kExitOk);
    EXPECT_FALSE(h.world.input().isDown("escape"));
}

TEST(DriverAct, FingersAreOnTheScreenFromDownUntilUp) {
    Harness h;
    EXPECT_FALSE(h.world.input().touchScreen());
    ASSERT_EQ(h.run("touch 7 down 10 20\ntouch 3 down 1 2\ntouch 7 move 30.5 40"), app::kExitOk);
    // A reference to the input's live map and not a copy, so the checks after "touch 7 up" see
    // finger 7 gone while finger 3 stays.
    const auto& fingers = h.world.input().fingers();
    ASSERT_EQ(fingers.size(), 2u);
    EXPECT_EQ(fingers.at(7).x, 30.5f);
    EXPECT_EQ(fingers.at(7).y, 40.0f);
    EXPECT_EQ(fingers.at(3).x, 1.0f);
    // False before the first touch and true now: using a finger is what makes the world count as
    // having a touch screen.
    EXPECT_TRUE(h.world.input().touchScreen());
    ASSERT_EQ(h.driver->runScript("touch 7 up"), app::kExitOk);
    EXPECT_FALSE(fingers.contains(7));
    EXPECT_TRUE(fingers.contains(3));
    EXPECT_FALSE(h.world.input().isDown("mouse0"));  // a finger is no mouse button
}

TEST(DriverAct, StateReportsSceneTimeScaleListenerAndTypedSettings) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\n"
                    "setting b float 0.1\n"
                    "setting a int -4\n"
                    "call Director DemoDirector SetTimeScale 0.5\n"
                    "state"),
              app::kExitOk);
    EXPECT_EQ(
        h.one("state"),
        (json{{"type", "state"},
              {"scene", "Start"},
              {"timeScale", 0.5},
              {"listenerVolume", 1},
              {"listenerPaused", false},
              {"settings", {{"a", {{"type", "int"}, {"value", -4}}}, {"b", {{"type", "float"}, {"value", 0.1}}}}}}));
}

TEST(DriverAct, QuitRunsTheQuitStepsAndEndsTheScript) {
    Harness h;
    // The lines after quit are still read and checked at the start but do not run, so the frame
    // count stays at 1 and no state event appears. Ending this way is a success.
    EXPECT_EQ(h.run("frames 1\nquit\nframes 5\nstate"), app::kExitOk);
    EXPECT_TRUE(h.world.quitRequested());
    EXPECT_TRUE(h.driver->finished());
    EXPECT_EQ(h.world.time().frameCount(), 1);
    EXPECT_EQ(unstamped(h.all().back()), (json{{"type", "quit"}}));
    EXPECT_TRUE(h.ofType("state").empty());
}

TEST(DriverAct, AGameQuitThroughTheDeviceEndsTheRunAfterItsFrame) {
    Harness h;
    // Next's director quits one second of game time after its first frame (frame 2).
    EXPECT_EQ(h.run("frames 1\ncall Director DemoDirector Go\nuntil-scene Next\nadvance 5\nstate"), app::kExitOk);
    EXPECT_EQ(h.driver->device().quitCount, 1);
    EXPECT_TRUE(h.world.quitRequested());
    json quit = h.all().back();
    EXPECT_EQ(quit["type"], "quit");
    // Next loads on frame 2 and one second is 60 frames, so the quit falls on frame 62. "advance
    // 5" alone would run 300 frames and is cut short there, and the state line after it is not
    // reached.
    EXPECT_EQ(quit["frame"], 62);
    EXPECT_EQ(h.world.time().frameCount(), 62);
    EXPECT_EQ(h.ofType("quit").size(), 1u);
    EXPECT_TRUE(h.ofType("state").empty());
}

TEST(DriverAct, OpenedAddressesBecomeEventsAndRefusedOnesLogErrors) {
    Harness h;
    // Both calls succeed as script lines. The refusal shows up as an error in the log, not as a
    // failed command, so the exit code stays the same.
    ASSERT_EQ(h.run("frames 1\n"
                    "call Director DemoDirector Open \"https://example.com/more\"\n"
                    "call Director DemoDirector Open \"file:///etc/passwd\""),
              app::kExitOk);
    EXPECT_EQ(h.one("open"), (json{{"type", "open"}, {"address", "https://example.com/more"}}));
    auto logs = h.ofType("log");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back()["level"], "error");
    EXPECT_NE(logs.back()["message"].get<std::string>().find("refused"), std::string::npos);
}

TEST(DriverAct, AFailedSceneLoadIsOneLogErrorNotAScriptFailure) {
    Harness h;
    // Go on Breaker asks for a scene that cannot be loaded. Start stays current, which the last
    // line confirms, and the extra frame would show whether the error is repeated.
    EXPECT_EQ(h.run("frames 1\ncall Breaker DemoDirector Go\nframes 2\nexpect-scene Start"), app::kExitOk);
    EXPECT_EQ(h.ofType("scene").size(), 1u);
    int errors = 0;
    for (auto& e : h.ofType("log"))
        if (e["level"] == "error") {
            ++errors;
            EXPECT_NE(e["message"].get<std::string>().find("Broken"), std::string::npos);
        }
    EXPECT_EQ(errors, 1);
}

TEST(DriverAct, WithoutAScriptRunsUntilTheTimeIsUpOrTheGameQuits) {
    {
        Harness h;
        h.world.loadScene("Start");
        // 0.5 s at 60 frames a second is 30 frames. Running out of time is not a quit, so no quit
        // event is written.
        EXPECT_EQ(h.driver->runFor(0.5), app::kExitOk);
        EXPECT_EQ(h.world.time().frameCount(), 30);
        EXPECT_TRUE(h.ofType("quit").empty());
    }
    {
        Harness h;
        h.world.loadScene("Next");
        EXPECT_EQ(h.driver->runFor(10), app::kExitOk);
        // Next loads on frame 1 here, and its director quits 60 frames later, well before the 600
        // frames that 10 s would take.
        EXPECT_EQ(h.world.time().frameCount(), 61);
        EXPECT_EQ(h.ofType("quit").size(), 1u);
    }
}

// --- Extending the driver ----------------------------------------------------------

TEST(DriverExtension, CommandsHooksAndStateContributorsPlugIn) {
    app::Automation a = app::standardAutomation();
    // The hooks below hold references to these two vectors, so they are declared before the
    // harness and outlive it.
    std::vector<std::string> clicked;
    std::vector<double> slid;
    a.click = [&](app::Driver&, engine::SceneObject& o) { clicked.push_back(o.path()); };
    a.slide = [&](app::Driver&, engine::SceneObject& o, double v) {
        clicked.push_back(o.path());
        slid.push_back(v);
    };
    // The two numbers are the least and the most arguments the command takes, here exactly one.
    // They let a wrong count be refused before the handler reads args.text(0).
    a.commands.add({"spin-twice", "spin-twice PATH", 1, 1, [](app::Driver& d, const app::CommandArgs& args) {
                        auto* spinner = d.world().findPath(args.text(0))->get<demo::DemoSpinner>();
                        spinner->Spin();
                        spinner->Spin();
                    }});
    // Contributors are kept by name. The standard set already has one called "game" and one called
    // "listener", so both calls swap an entry, which the size check below confirms.
    a.setStateContributor("game", [](app::Driver&, json& s) { s["level"] = 3; });
    a.setStateContributor("listener", [](app::Driver&, json& s) {
        s["listenerVolume"] = 0.25;
        s["listenerPaused"] = true;
    });
    ASSERT_EQ(a.state.size(), app::standardAutomation().state.size());  // replaced, not added

    Harness h(std::move(a));
    ASSERT_EQ(h.run("frames 1\n"
                    "click \"Canvas/Level Panel/Level 3\"\n"
                    "slide Board 0.75\n"
                    "spin-twice Board\n"
                    "expect Board DemoSpinner counter 2\n"
                    "state"),
              app::kExitOk)
        << h.out.str();
    // Both hooks add to `clicked`, so it holds the targets of click and slide in script order.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Canvas/Level Panel/Level 3", "Board"}));
    EXPECT_EQ(slid, std::vector<double>{0.75});
    json state = h.one("state");
    EXPECT_EQ(state["level"], 3);
    EXPECT_EQ(state["listenerVolume"], 0.25);
    EXPECT_EQ(state["listenerPaused"], true);
}

TEST(DriverExtension, ACommandNameCanBeTakenOnce) {
    app::CommandTable t;
    app::addCoreCommands(t);
    auto noop = [](app::Driver&, const app::CommandArgs&) {};
    // Three ways for a command to be refused: a name already taken, an empty name, and a least
    // argument count (2) above the most (1).
    EXPECT_THROW(t.add({"frames", "frames N", 1, 1, noop}), std::logic_error);
    EXPECT_THROW(t.add({"", "", 0, 0, noop}), std::logic_error);
    EXPECT_THROW(t.add({"odd", "odd", 2, 1, noop}), std::logic_error);
    for (const char* name : {"advance", "frames", "until-scene", "click", "slide", "key", "call", "inspect", "get",
                             "tree", "state", "expect", "expect-scene", "expect-setting", "setting", "quit"})
        EXPECT_NE(t.find(name), nullptr) << name;
}

// --- The event stream --------------------------------------------------------------

TEST(EventStream, LinesStartWithTypeFrameAndTime) {
    Harness h;
    ASSERT_EQ(h.run("frames 1\nadvance 0.05"), app::kExitOk);
    h.world.log().error("boom {}");
    std::string text = h.out.str();
    std::string first = text.substr(0, text.find('\n'));
    // Compared as text because the order of the keys matters here, and a parsed object would not
    // show it. One frame at 1/60 s is printed as 0.016667, rounded to six places.
    EXPECT_EQ(first, R"({"type":"scene","frame":1,"time":0.016667,"name":"Start"})");
    // The text ends with a newline, so the search for the one before the last line starts at the
    // second last character. Frame 4 is 1 + 3, as 0.05 s makes three frames, and 4/60 s is
    // 0.066667. The braces in the message come through as plain text.
    std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(last, "{\"type\":\"log\",\"frame\":4,\"time\":0.066667,\"level\":\"error\",\"message\":\"boom {}\"}\n");
}

TEST(EventStream, IsAServiceAndOnlyTakesTypedObjects) {
    Harness h;
    auto* stream = h.world.services().find<app::EventStream>();
    ASSERT_EQ(stream, h.events.get());
    // The caller's own frame value of 99 is replaced by the stream's stamp, 0, as no frame has run
    // yet.
    stream->emit({{"type", "analytics"}, {"name", "level_start"}, {"frame", 99}});
    EXPECT_EQ(h.all().at(0), (json{{"type", "analytics"}, {"frame", 0}, {"time", 0.0}, {"name", "level_start"}}));
    EXPECT_THROW(stream->emit(json::array()), std::invalid_argument);
    EXPECT_THROW(stream->emit({{"name", "x"}}), std::invalid_argument);
    // The two refused events are neither written nor counted.
    EXPECT_EQ(stream->count(), 1u);
    // Destroying the stream takes it out of the world's services, so code that asks later gets
    // null and not a dangling pointer.
    h.events.reset();
    EXPECT_EQ(h.world.services().find<app::EventStream>(), nullptr);
}

TEST(Driver, ProvidesStoreAndDeviceWhileItLives) {
    Harness h;
    EXPECT_EQ(h.world.services().find<platform::SettingsStore>(), &h.store);
    EXPECT_EQ(h.world.services().find<platform::Device>(), &h.driver->device());
    // The harness still owns the store after this; just its entry among the services goes away
    // with the driver. The device belongs to the driver itself.
    h.driver.reset();
    EXPECT_EQ(h.world.services().find<platform::SettingsStore>(), nullptr);
    EXPECT_EQ(h.world.services().find<platform::Device>(), nullptr);
}

TEST(Driver, RejectsStepsTheWorldWouldClamp) {
    // A step must be above 0 and at most 0.25 s, a value other tests here use. With a longer step
    // the world would move by less than the driver counts, and the frame sums would no longer
    // match game time.
    for (double step : {0.0, -0.1, 0.26}) {
        EXPECT_THROW(Harness(app::standardAutomation(), step), std::invalid_argument) << step;
    }
}

}  // namespace
