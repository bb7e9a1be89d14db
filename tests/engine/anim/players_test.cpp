/*
 * Runs the two players of animation frame by frame: Animator, which moves between states on
 * parameters and clip ends, and Animation, which plays a single clip. Both are built from JSON
 * through the AnimTest fixture, stepped with frames() at 0.02 s a frame, and judged by their
 * state, by the objects they move and by marks(), where an event shows up as its label and the
 * frame it fired on. Parameters and operations are set between frames, and an Animator acts on a
 * changed parameter in the next frame that has time to run. The expected frame numbers therefore
 * depend on the exact order of calls in each test.
 */
#include "tests/engine/anim/anim_kit.hpp"

using engine::Arg;
using engine::SceneObject;
using engine::Vec3;
using engine::anim::Animation;
using engine::anim::Animator;
using engine::anim::ParameterError;
using engine::anim::UpdateMode;

namespace animtest {
namespace {

// The starting values also fix the types: "fly" is a bool and "n" an int. Idle, the first state,
// is where a start begins. The "*" transitions leave from any state, while Landed has no way out
// of its own. The comparison with 2 is strict, so n = 2 matches no transition.
const char* kFlight = R"({
  "parameters": {"fly": false, "n": 0},
  "states": [
    {"name": "Idle", "clip": {"length": 1, "loop": true, "events": [{"time": 0, "operation": "Mark", "arg": "idle"}]}},
    {"name": "Fly", "clip": {"length": 0.1, "events": [{"time": 0, "operation": "Mark", "arg": "fly"}]}},
    {"name": "Landed"},
    {"name": "One", "clip": {"length": 0.1, "events": [{"time": 0, "operation": "Mark", "arg": "one"}]}},
    {"name": "Big"},
    {"name": "Negative"}
  ],
  "transitions": [
    {"from": "Idle", "to": "Fly", "when": [{"parameter": "fly", "equals": true}]},
    {"from": "Fly", "to": "Landed", "exitTime": true},
    {"from": "*", "to": "One", "when": [{"parameter": "n", "equals": 1}]},
    {"from": "*", "to": "Big", "when": [{"parameter": "n", "greater": 2}]},
    {"from": "*", "to": "Negative", "when": [{"parameter": "n", "less": 0}]}
  ]
})";

using AnimatorTest = AnimTest;

TEST_F(AnimatorTest, BoolTransitionThenExitTimeWhenTheClipEnds) {
    Animator& a = animator(kFlight);
    EXPECT_EQ(a.currentState(), "Idle");
    // These frames pass with "fly" false, so Idle is seen to stay and its time-0 event to fire
    // just once.
    frames(3);
    a.setBool("fly", true);
    frames(1);
    EXPECT_EQ(a.currentState(), "Fly");  // and its time-0 event fired on entering
    EXPECT_EQ(marks(), (Lines{"idle@1", "fly@4"}));
    // Fly was entered at time 0 in frame 4, so frame 8 has it at 0.08 s, still short of its 0.1 s.
    frames(4);
    EXPECT_EQ(a.currentState(), "Fly");
    frames(1);  // 0.1 s after frame 4
    EXPECT_EQ(a.currentState(), "Landed");
    // "fly" is still true, but the transition it drives leaves only from Idle, so Landed is kept
    // and no second "fly" mark appears.
    frames(20);
    EXPECT_EQ(a.currentState(), "Landed");
    EXPECT_EQ(marks().size(), 2u);
}

TEST_F(AnimatorTest, IntConditionsFromAnyStateNeverReenterTheirState) {
    // The 2 sits between the conditions, neither equal to 1 nor greater than 2, and 0 isn't less
    // than 0; both must leave the animator in Idle.
    const std::pair<int, const char*> cases[] = {{1, "One"}, {2, "Idle"}, {3, "Big"}, {-1, "Negative"}, {0, "Idle"}};
    for (auto [n, state] : cases) {
        Animator& a = animator(kFlight);
        a.setInt("n", n);
        // The condition holds during all 20 frames, so an animator that could re-enter its own
        // state would start One again and again.
        frames(20);
        EXPECT_EQ(a.currentState(), state) << n;
        // Removes this case's animator so that it doesn't run on beside the next one and add marks
        // of its own.
        w.destroy(a.object());
    }
    int ones = 0;
    // The marks of all five cases are still in the list. rfind from position 0 can match only at
    // the start, so this counts the labels that begin with "one@".
    for (auto& m : marks()) ones += m.rfind("one@", 0) == 0;
    EXPECT_EQ(ones, 1);
}

TEST_F(AnimatorTest, AtTimeScaleZeroOnlyAnUnscaledAnimatorMovesOn) {
    Animator& scaled = animator(kFlight, "scaled");
    Animator& unscaled = animator(kFlight, "unscaled");
    unscaled.updateMode = UpdateMode::Unscaled;
    w.time().setScale(0);
    scaled.setBool("fly", true);
    unscaled.setBool("fly", true);
    // The unscaled animator enters Fly in frame 1 and reaches its 0.1 s end in frame 6. The scaled
    // one gets no time and doesn't even take the transition that is ready.
    frames(10);
    EXPECT_EQ(scaled.currentState(), "Idle");
    EXPECT_EQ(unscaled.currentState(), "Landed");
    w.time().setScale(1);
    // The parameter set during the freeze was kept, so the first frame with time in it takes the
    // transition.
    frames(1);
    EXPECT_EQ(scaled.currentState(), "Fly");
}

TEST_F(AnimatorTest, ParametersByNameAndAsOperations) {
    Animator& a = animator(kFlight);
    EXPECT_FALSE(a.getBool("fly"));
    // As operations, both setters take one text of the form name=value, because an operation
    // carries a single argument.
    a.call("setBool", Arg::of(std::string("fly=true")));
    a.call("setInt", Arg::of(std::string("n=-2")));
    EXPECT_TRUE(a.getBool("fly"));
    EXPECT_EQ(a.getInt("n"), -2);
    a.setInt("n", 7);
    EXPECT_EQ(a.getInt("n"), 7);

    // An unknown name and a wrong type are the same kind of error, for reading as well as for
    // setting.
    EXPECT_THROW(a.setBool("flying", true), ParameterError);
    EXPECT_THROW(a.getInt("fly"), ParameterError);
    EXPECT_THROW(a.setBool("n", true), ParameterError);
    // Text that can't be taken apart: no equals sign, no name, a word that isn't a bool, letters
    // after a number, and no number at all.
    const std::pair<const char*, const char*> badCalls[] = {
        {"setBool", "fly"}, {"setBool", "=true"}, {"setBool", "fly=yes"}, {"setInt", "n=3x"}, {"setInt", "n="},
    };
    for (auto [op, arg] : badCalls) EXPECT_THROW(a.call(op, Arg::of(std::string(arg))), engine::OperationError) << arg;
    // This text is well formed, so the error comes from the parameter: "fly" is a bool and can't
    // take an int.
    EXPECT_THROW(a.call("setInt", Arg::of(std::string("fly=1"))), ParameterError);
    // None of the refused calls changed the value set before them.
    EXPECT_EQ(a.getInt("n"), 7);
}

TEST_F(AnimatorTest, ParametersSurviveDeactivationAndMayBeSetBeforeTheFirstStart) {
    SceneObject& o = w.create("body");
    // Inactive, so the parameter below is set before the animator has ever started.
    o.setActive(false);
    o.add<Marker>();
    Animator& a = o.add<Animator>();
    a.setController(controller(kFlight));
    a.setInt("n", 1);  // as a script does in its own start-up, before the animator's
    o.setActive(true);
    frames(1);
    EXPECT_EQ(a.currentState(), "One");

    a.setInt("n", 3);
    o.setActive(false);
    // An inactive animator is in no state, and its name reads as empty.
    EXPECT_EQ(a.currentState(), "");
    o.setActive(true);
    EXPECT_EQ(a.currentState(), "Idle");  // each start begins in the default state
    // n kept its 3 through the restart, so the first frame leads from Idle to Big.
    frames(1);
    EXPECT_EQ(a.currentState(), "Big");
    EXPECT_EQ(a.getInt("n"), 3);
}

TEST_F(AnimatorTest, PlayJumpsToAStateFromTimeZero) {
    Animator& a = animator(kFlight);
    frames(2);
    a.call("play", Arg::of(std::string("Fly")));
    // The state changes at once, but its time-0 event waits for the next frame, hence "fly@3"
    // below.
    EXPECT_EQ(a.currentState(), "Fly");
    frames(5);  // started between frames 2 and 3: 0.1 s ends on frame 7
    EXPECT_EQ(a.currentState(), "Landed");
    EXPECT_EQ(marks(), (Lines{"idle@1", "fly@3"}));
    EXPECT_THROW(a.play("Nowhere"), ParameterError);
}

using AnimationTest = AnimTest;

// Doesn't loop. Started between two frames, it hits on the fifth frame after and ends on the
// tenth.
const char* kShortClip = R"({"length": 0.2, "events": [{"time": 0.1, "operation": "Mark", "arg": "hit"}]})";

TEST_F(AnimationTest, EnablingRestartsTheClipAndPlayStopControlIt) {
    Animation& a = animation(kShortClip);
    frames(10);
    EXPECT_FALSE(a.isPlaying());  // a non-looping clip that reached its end
    EXPECT_EQ(marks(), (Lines{"hit@5"}));

    a.setEnabled(false);
    // Frames 11 and 12 pass while it is disabled. The restart counts from there, so the next hit
    // is on 12 + 5 = 17; resuming at the end would give none.
    frames(2);
    a.setEnabled(true);
    EXPECT_TRUE(a.isPlaying());
    frames(10);
    // Switching the object off and on restarts the clip just as the component's own switch does:
    // after frame 22 the hit comes on 27.
    a.object().setActive(false);
    a.object().setActive(true);
    frames(10);
    EXPECT_EQ(marks(), (Lines{"hit@5", "hit@17", "hit@27"}));

    a.call("play");
    // Only 0.04 s, so the stop comes before the event at 0.1 s and the count of marks stays at
    // three.
    frames(2);
    a.call("stop");
    EXPECT_FALSE(a.isPlaying());
    frames(10);
    EXPECT_EQ(marks().size(), 3u);

    a.setEnabled(false);
    a.play();  // a disabled component stays quiet
    frames(10);
    EXPECT_EQ(marks().size(), 3u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnimationTest, TracksMoveTheObjectAndItsChildren) {
    SceneObject& rig = w.create("Rig");
    // Inactive until the children and the clip are in place, since the tracks look up their
    // targets when the rig starts.
    rig.setActive(false);
    SceneObject& arm = w.create("Arm", &rig);
    SceneObject& lamp = w.create("Lamp", &arm);
    Animation& a = rig.add<Animation>();
    // Targets are paths below the rig; a track without one moves the rig itself. "Arm/Ghost"
    // doesn't exist: it is logged and the other tracks still play.
    a.setClip(clip(R"({"length": 2, "tracks": [
        {"target": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]], [2, [10, 20, 0]]]},
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [2, [3, 1, 1]]]},
        {"target": "Arm/Lamp", "property": "active", "keys": [[0, false], [0.5, true]]},
        {"target": "Arm/Ghost", "property": "active", "keys": [[0, false]]}]})"));
    rig.setActive(true);
    EXPECT_TRUE(log.contains("clip 'test' on 'Rig': track target 'Arm/Ghost' not found"));

    auto near = [](Vec3 a, Vec3 b) { return distance(a, b) < 1e-3f; };
    frames(1);
    EXPECT_FALSE(lamp.activeSelf());
    frames(23);
    EXPECT_FALSE(lamp.activeSelf());  // 0.48 s
    frames(1);
    EXPECT_TRUE(lamp.activeSelf());  // 0.5 s
    // At 0.5 s the position is halfway to its key at 1 s, x 5, and the rotation halfway to 90. The
    // scale is a quarter of the way from 1 to 3, so 1.5.
    EXPECT_TRUE(near(arm.localPosition(), {5, 0, 0}));
    EXPECT_TRUE(near(rig.localEulerAngles(), {0, 45, 0}));
    EXPECT_TRUE(near(rig.localScale(), {1.5f, 1, 1}));
    // Between the keys at 1 s and 2 s the arm rises from y 0 to 20, so 1.5 s gives 10. The
    // rotation's last key was at 1 s, and its 90 degrees are held.
    frames(50);  // 1.5 s
    EXPECT_TRUE(near(arm.localPosition(), {10, 10, 0}));
    EXPECT_TRUE(near(rig.localEulerAngles(), {0, 90, 0}));
    frames(100);  // held at the end
    EXPECT_TRUE(near(arm.localPosition(), {10, 20, 0}));
    EXPECT_TRUE(near(rig.localScale(), {3, 1, 1}));
    arm.setLocalPosition({1, 1, 1});  // an ended clip lets go of what it moved
    frames(1);
    EXPECT_TRUE(near(arm.localPosition(), {1, 1, 1}));
}

TEST_F(AnimationTest, AnUnscaledHintClosesItselfWhileTheGameIsFrozen) {
    // Both events sit at the same time and run in the order listed, so Close comes first.
    Animation& a = animation(R"({"length": 1, "events": [
        {"time": 1, "operation": "Close"}, {"time": 1, "operation": "Mark", "arg": "late"}]})",
                             "Hint");
    a.updateMode = UpdateMode::Unscaled;
    w.time().setScale(0);
    // 0.98 s, the last frame before the clip's end.
    frames(49);
    EXPECT_TRUE(a.object().activeSelf());
    frames(1);
    EXPECT_FALSE(a.enabled());
    EXPECT_FALSE(a.object().activeSelf());
    EXPECT_TRUE(marks().empty());  // the rest of that frame's events belong to a stopped clip
    // The system has let go of the closed player as well, so it isn't stepped any longer.
    EXPECT_EQ(system.playerCount(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace animtest
