/*
 * Pins down when animation events fire and what becomes of the playback when they do. The tests
 * play clips whose events call Marker operations, run a known number of frames and compare the
 * journal, where an entry carries its frame number. Frames last 0.02 s unless a test passes
 * another step, so an event at 0.1 s belongs to frame 5. An event may also stop, restart or delete
 * its own player, and then the rest of that frame's events must not run.
 */
#include "tests/engine/anim/anim_kit.hpp"

using engine::anim::Animation;
using engine::anim::Animator;
using engine::anim::UpdateMode;

namespace animtest {
namespace {

using Events = AnimTest;

const char* kOneSecondEvent = R"({"length": 2, "events": [{"time": 1, "operation": "Mark", "arg": "one"}]})";

// Scaled mode multiplies time by the world's scale and unscaled mode ignores it; speed multiplies
// in addition. With scale 0.5 a scaled frame advances 0.01 s and needs 100 frames to reach 1 s,
// with speed 2 it advances 0.04 s and needs 25, and a scaled player with scale or speed 0 never
// gets there.
TEST(EventTiming, FireOnceOnTheFrameThatReachesTheirTime) {
    enum class Kind { Animation, Animator };
    const struct {
        Kind kind;
        UpdateMode mode;
        float scale, speed;
        std::int64_t frame;  // 0 = never
    } cases[] = {
        {Kind::Animation, UpdateMode::Scaled, 1, 1, 50},     {Kind::Animator, UpdateMode::Scaled, 1, 1, 50},
        {Kind::Animation, UpdateMode::Scaled, 0, 1, 0},      {Kind::Animator, UpdateMode::Scaled, 0, 1, 0},
        {Kind::Animation, UpdateMode::Unscaled, 0, 1, 50},   {Kind::Animator, UpdateMode::Unscaled, 0, 1, 50},
        {Kind::Animation, UpdateMode::Scaled, 0.5f, 1, 100}, {Kind::Animation, UpdateMode::Unscaled, 0.5f, 1, 50},
        {Kind::Animator, UpdateMode::Scaled, 1, 2, 25},      {Kind::Animation, UpdateMode::Scaled, 1, 0, 0},
    };
    std::string controllerJson = std::string(R"({"states": [{"name": "Only", "clip": )") + kOneSecondEvent + "}]}";
    for (const auto& c : cases) {
        // A new world per case starts the frame count again, so `frame` can serve as the absolute
        // number in the journal.
        testkit::TestWorld tw{TESTS_ANIM_CONTENT};
        tw.world.types().of<Marker>();
        engine::SceneObject& o = tw.world.create("o");
        o.setActive(false);
        o.add<Marker>();
        engine::anim::Player* p = nullptr;
        if (c.kind == Kind::Animation) {
            auto& a = o.add<Animation>();
            a.setClip(clip(kOneSecondEvent));
            p = &a;
        } else {
            auto& a = o.add<Animator>();
            a.setController(controller(controllerJson.c_str()));
            p = &a;
        }
        p->updateMode = c.mode;
        p->speed = c.speed;
        tw.world.time().setScale(c.scale);
        // Activation comes last because it starts the player, which should find clip, mode, speed
        // and scale in place.
        o.setActive(true);
        std::string where = "case " + std::to_string(&c - cases);
        if (c.frame == 0) {
            tw.frames(300);
            EXPECT_TRUE(tw.journal.lines.empty()) << where;
            continue;
        }
        // Stopping one frame short catches an event that fires early; the single frame after it
        // catches one that fires late.
        tw.frames(static_cast<int>(c.frame) - 1);
        EXPECT_TRUE(tw.journal.lines.empty()) << where;
        tw.frames(1);
        EXPECT_EQ(tw.journal.lines, (Lines{"one@" + std::to_string(c.frame)})) << where;
        tw.frames(300);  // through the end of the clip: never again
        EXPECT_EQ(tw.journal.lines.size(), 1u) << where;
    }
}

TEST_F(Events, StartedMidFrameCountFromThatMomentLikeADelayedCall) {
    Animation& a = animation(kOneSecondEvent);
    a.setEnabled(false);
    frames(10);
    a.setEnabled(true);  // between frames 10 and 11: one second later is frame 60
    EXPECT_EQ(frameOfNextMark(100), 60);
}

TEST_F(Events, SeveralInOneFrameFireInTimeOrderAndTheEndEventFires) {
    animation(R"({"length": 0.5, "events": [
        {"time": 0.5, "operation": "Mark", "arg": "end"},
        {"time": 0.2, "operation": "Mark", "arg": "b"},
        {"time": 0, "operation": "Mark", "arg": "start"},
        {"time": 0.3, "operation": "Mark", "arg": "c"},
        {"time": 0.1, "operation": "Mark", "arg": "a"}]})");
    // This frame covers 0 to 0.25 s and takes the events at 0, 0.1 and 0.2; the next covers the
    // rest up to 0.5, the end included.
    frames(1, 0.25);
    EXPECT_EQ(marks(), (Lines{"start@1", "a@1", "b@1"}));
    frames(5, 0.25);
    EXPECT_EQ(marks(), (Lines{"start@1", "a@1", "b@1", "c@2", "end@2"}));
}

TEST_F(Events, LoopingClipRefiresEveryLoopAlsoSeveralTimesInOneFrame) {
    Animation& a = animation(R"({"length": 0.1, "loop": true, "events": [
        {"time": 0, "operation": "Mark", "arg": "zero"},
        {"time": 0.05, "operation": "Mark", "arg": "half"}]})");
    // The time reaches 0.06 on frame 3, past 0.05, and 0.1 on frame 5, where the loop wraps to its
    // zero event. Frame 8 is at 0.16, past 0.15.
    frames(10);
    EXPECT_EQ(marks(), (Lines{"zero@1", "half@3", "zero@5", "half@8", "zero@10"}));
    EXPECT_TRUE(a.isPlaying());

    t.journal.lines.clear();
    // Passes 0.25, 0.3, 0.35, 0.4 and 0.45; the zero event at 0.2 already fired on frame 10.
    frames(1, 0.25);  // 0.2 .. 0.45: two and a half loops in one frame
    EXPECT_EQ(marks(), (Lines{"half@11", "zero@11", "half@11", "zero@11", "half@11"}));
}

TEST_F(Events, FailingCallsAreLoggedWithClipTimeAndOperationAndPlayGoesOn) {
    Animation& a = animation(R"({"length": 1, "events": [
        {"time": 0.5, "kind": "Marker", "operation": "Pong"},
        {"time": 0.5, "operation": "Pong"},
        {"time": 0.5, "kind": "Rudder", "operation": "Mark", "arg": "x"},
        {"time": 0.5, "kind": "Marker", "operation": "Mark", "arg": 7},
        {"time": 0.5, "operation": "Fail"},
        {"time": 0.5, "operation": "Mark", "arg": "after"}]})",
                             "Boat");
    // Frame 25 reaches 0.5 s. The five bad calls come first in the clip, so the mark at the end
    // proves that none of them stopped the rest.
    EXPECT_NO_THROW(frames(25));
    const std::string at = "animation event at 0.5 s of clip 'test' on 'Boat': ";
    EXPECT_TRUE(log.contains(at + "Marker.Pong: unknown operation Marker.Pong"));
    EXPECT_TRUE(log.contains(at + "Pong: no component has this operation"));
    EXPECT_TRUE(log.contains(at + "Rudder.Mark: no Rudder on the object"));
    EXPECT_TRUE(log.contains(at + "Marker.Mark: Marker.Mark takes a string, got an int"));
    EXPECT_TRUE(log.contains(at + "Fail: marker failed"));
    EXPECT_EQ(marks(), (Lines{"after@25"}));
    EXPECT_TRUE(a.isPlaying());
}

TEST_F(Events, AnEventThatEndsItsOwnPlaybackStopsTheRestOfThatFrame) {
    // Each clip does something to its own object at 0.1 s, with a second event at the same moment.
    const struct {
        const char* operation;
        bool objectLives, objectActive, playing;
    } cases[] = {
        {"Destroy", false, false, false}, {"Hide", true, false, false},  {"StopPlayer", true, true, false},
        {"Restart", true, true, true},    {"Wipe", false, false, false},
    };
    for (const auto& c : cases) {
        t.journal.lines.clear();
        std::string json = std::string(R"({"length": 1, "events": [{"time": 0.1, "operation": ")") + c.operation +
                           R"("}, {"time": 0.1, "operation": "Mark", "arg": "same frame"}]})";
        Animation& a = animation(json.c_str(), c.operation);
        // Turns false once its target is deleted, so the outcome can be checked without touching a
        // dead object.
        engine::Ref<Animation> ref(a);
        frames(5);
        frames(1);  // after the frame's destruction step
        EXPECT_TRUE(marks().empty()) << c.operation;
        ASSERT_EQ(static_cast<bool>(ref), c.objectLives) << c.operation;
        if (!ref) continue;
        EXPECT_EQ(ref->object().activeSelf(), c.objectActive) << c.operation;
        EXPECT_EQ(ref->isPlaying(), c.playing) << c.operation;
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Events, RestartedByItsOwnEventThePlaybackBeginsAgainNextFrame) {
    animation(R"({"length": 1, "events": [
        {"time": 0, "operation": "Mark", "arg": "start"},
        {"time": 0.1, "operation": "Restart"}]})");
    frames(11);
    // Restarted on frame 5: time 0 again on frame 6, and the restart again 5 frames later.
    EXPECT_EQ(marks(), (Lines{"start@1", "start@6", "start@11"}));
}

TEST_F(Events, HidingTheObjectRestartsTheClipOnReactivation) {
    Animation& a = animation(R"({"length": 1, "events": [
        {"time": 0, "operation": "Mark", "arg": "start"},
        {"time": 0.1, "operation": "Hide"}]})");
    // Hide runs on frame 5, and frames 6 to 10 play nothing. Reactivated after frame 10, the clip
    // begins at 0 on frame 11 and hides the object again on frame 15.
    frames(10);
    EXPECT_FALSE(a.object().activeSelf());
    a.object().setActive(true);
    frames(10);
    EXPECT_EQ(marks(), (Lines{"start@1", "start@11"}));
    EXPECT_FALSE(a.object().activeSelf());
}

}  // namespace
}  // namespace animtest
