/*
 * Checks when the world resumes routines and fires delayed calls, and when it drops them. Each
 * test starts work on a Waiter or Probe script, steps the world by frames of 0.02 s, then reads
 * the marks, counts or journal lines left behind. Time scale, deactivation and destruction are
 * changed between frames to show which kinds of work they hold up or end. The last test is
 * separate and covers the seeded random numbers.
 */
#include <gtest/gtest.h>

#include "engine/describe.hpp"
#include "tests/engine/probe.hpp"

using engine::Routine;
using engine::SceneObject;
using testkit::Probe;

namespace {

using Lines = std::vector<std::string>;

// Records when each wait of its routine ends, in frames.
class Waiter : public engine::Script {
    ENGINE_KIND(Waiter)
public:
    // Entries read "what@frame", except "start", which is pushed without a frame number.
    std::vector<std::string> marks;
    bool ready = false;

    // Goes through four kinds of wait in a row. Each begins in the frame where the one before
    // ended, so every mark also fixes the starting point of the next.
    Routine scaledThenReal() {
        marks.push_back("start");
        co_await engine::seconds(0.1);
        mark("scaled");
        co_await engine::realSeconds(0.1);
        mark("real");
        co_await engine::nextFrame();
        mark("next");
        // The condition reads ready through this, so a test can set the flag between frames and
        // see the routine go on in the next one.
        co_await engine::until([this] { return ready; });
        mark("until");
    }
    // Has no end of its own: it stops only when the world drops it, which makes it the probe for
    // deactivation, destruction and stopAllRoutines.
    Routine forever() {
        for (;;) {
            co_await engine::nextFrame();
            mark("tick");
        }
    }
    Routine deactivateSelf() {
        co_await engine::nextFrame();
        object().setActive(false);
        mark("after-deactivate");  // still runs: the routine ends at its next wait
        co_await engine::nextFrame();
        mark("never");
    }
    void mark(const std::string& what) { marks.push_back(what + "@" + std::to_string(time().frameCount())); }
};

ENGINE_DEFINE_KIND(Waiter)
void Waiter::describe(engine::TypeBuilder<Waiter>&) {}

struct Scheduler : ::testing::Test {
    Scheduler() { t.world.types().of<Waiter>(); }
    testkit::TestWorld t;
    // Refers into t, which is declared first and is therefore already built.
    engine::World& w = t.world;
};

TEST_F(Scheduler, RoutineWaitsKindsAndTimeScaleZero) {
    Waiter& r = w.create("r").add<Waiter>();
    r.startRoutine(r.scaledThenReal());
    EXPECT_EQ(r.marks, (Lines{"start"}));  // runs at once up to its first wait
    t.frames(2);                           // 0.04 s at 1/50
    w.time().setScale(0);                  // the scaled wait stands still
    t.frames(10);
    // Twelve frames have passed but only 0.04 s of scaled time, so "start" is still the only mark.
    // Frames go on being counted at scale 0.
    EXPECT_EQ(r.marks.size(), 1u);
    w.time().setScale(1);
    t.frames(3);  // frames 13..15: 0.1 s of scaled time is reached on frame 15
    EXPECT_EQ(r.marks.back(), "scaled@15");
    w.time().setScale(0);  // a real-time wait doesn't care
    // Frames 16 to 20 add 5 x 0.02 = 0.1 s of real time, counted from the frame where the scaled
    // wait ended.
    t.frames(5);
    EXPECT_EQ(r.marks.back(), "real@20");
    t.frames(1);
    EXPECT_EQ(r.marks.back(), "next@21");
    t.frames(3);
    // Start, scaled, real and next. Frames 22 to 24 find the condition false and add nothing.
    EXPECT_EQ(r.marks.size(), 4u);
    r.ready = true;
    t.frames(1);
    EXPECT_EQ(r.marks.back(), "until@25");
    EXPECT_EQ(w.pendingRoutineCount(), 0u);
}

TEST_F(Scheduler, RoutineEndsWithDeactivationAndDestruction) {
    SceneObject& o = w.create("o");
    Waiter& r = o.add<Waiter>();
    r.startRoutine(r.forever());
    t.frames(2);
    o.setActive(false);
    t.frames(3);
    o.setActive(true);  // not resumed by reactivation
    t.frames(2);
    // The object was inactive for frames 3 to 5. Frames 6 and 7 ran with it active again and still
    // brought no tick.
    EXPECT_EQ(r.marks, (Lines{"tick@1", "tick@2"}));
    EXPECT_EQ(w.pendingRoutineCount(), 0u);

    Waiter& r2 = w.create("o2").add<Waiter>();
    r2.startRoutine(r2.forever());
    // Destroyed before any frame has run, while the routine stands at its first wait.
    w.destroy(r2.object());
    t.frames(2);
    EXPECT_EQ(w.pendingRoutineCount(), 0u);
}

TEST_F(Scheduler, RoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
    Waiter& r = w.create("o").add<Waiter>();
    r.startRoutine(r.deactivateSelf());
    t.frames(3);
    // The routine reaches its first wait at once, resumes on frame 1, switches its object off and
    // carries on to this mark; the next wait never returns.
    EXPECT_EQ(r.marks, (Lines{"after-deactivate@1"}));
    EXPECT_EQ(w.pendingRoutineCount(), 0u);
}

TEST_F(Scheduler, StartingOnAnInactiveObjectDoesNothing) {
    engine::LogCapture capture(w.log());
    SceneObject& o = w.create("o");
    Waiter& r = o.add<Waiter>();
    o.setActive(false);
    // An id of 0 tells the caller that no routine was started.
    EXPECT_EQ(r.startRoutine(r.forever()), 0u);
    EXPECT_TRUE(capture.contains("not started"));
}

TEST_F(Scheduler, DelayedCallsFireInDueOrderTiesInScheduleOrder) {
    Probe& a = w.create("a").add<Probe>();
    Probe& b = w.create("b").add<Probe>();
    b.callLater("Ping", 0.05);
    a.callLater("Ping", 0.05);
    a.callLater("Ping", 0.01);
    t.journal.lines.clear();
    t.frames(3);  // all three are due by frame 3 (0.06 s)
    // The call due at 0.01 s fires first although it was scheduled last. The two due at 0.05 s
    // follow in the order they were scheduled, b before a.
    EXPECT_EQ(t.journal.with("ping"), (Lines{"ping a", "ping b", "ping a"}));
}

TEST_F(Scheduler, SeveralDueCallsFireInOneFrameAndRepeatsCatchUp) {
    Probe& p = w.create("p").add<Probe>();
    p.callRepeating("Ping", 0, 0.005);  // four per 0.02 s frame
    t.frames(1);
    EXPECT_EQ(p.count, 5);  // t = 0, 0.005, 0.01, 0.015, 0.02
    t.frames(1);
    // The second frame adds the calls due at 0.025, 0.03, 0.035 and 0.04 s.
    EXPECT_EQ(p.count, 9);
    p.cancelCalls("Ping");
    t.frames(3);
    EXPECT_EQ(p.count, 9);
    EXPECT_FALSE(p.isCallPending("Ping"));
}

TEST_F(Scheduler, DelayedCallsStandStillAtScaleZeroAndSurviveDeactivation) {
    Probe& p = w.create("p").add<Probe>();
    p.callLater("Ping", 0.04);
    EXPECT_TRUE(p.isCallPending("Ping"));
    w.time().setScale(0);
    t.frames(20);
    EXPECT_EQ(p.count, 0);
    w.time().setScale(1);
    p.object().setActive(false);
    // Two frames make up the 0.04 s, as the twenty at scale 0 counted for nothing. Unlike a
    // routine, the call fires even though its object is inactive.
    t.frames(2);
    EXPECT_EQ(p.count, 1);
}

TEST_F(Scheduler, DelayedCallsEndWithTheirScript) {
    Probe& p = w.create("p").add<Probe>();
    p.callRepeating("Ping", 0.02, 0.02);
    w.destroy(p.object());
    t.frames(5);
    EXPECT_EQ(w.pendingCallCount(), 0u);
    EXPECT_TRUE(t.journal.with("ping").empty());
}

TEST_F(Scheduler, CallsAndRoutinesStayWithTheirScriptWhileTheWorldGrowsAndLeaveWithIt) {
    Probe& p = w.create("p").add<Probe>();
    p.callLater("Ping", 0.05);
    Waiter& waiter = w.create("w").add<Waiter>();
    waiter.startRoutine(waiter.forever());
    // Thousands of objects later the world's tables have moved in memory.
    for (int i = 0; i < 3000; ++i) w.create("f" + std::to_string(i));
    EXPECT_TRUE(p.isCallPending("Ping"));
    EXPECT_FALSE(waiter.isCallPending(""));
    t.frames(4);  // 0.08 s
    // Due at 0.05 s, so it fired on the third frame, at 0.06 s.
    EXPECT_EQ(p.count, 1);
    EXPECT_FALSE(p.isCallPending("Ping"));
    EXPECT_EQ(waiter.marks.size(), 4u);  // a tick a frame
    p.callRepeating("Ping", 0.02, 0.02);
    waiter.stopAllRoutines();
    t.frames(2);
    // One earlier call plus two repeats, 0.02 and 0.04 s after scheduling.
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(waiter.marks.size(), 4u);
    EXPECT_EQ(w.pendingRoutineCount(), 0u);
    // The repeating call is still running here, so the destruction has something to clear.
    w.destroy(p.object());
    t.frames(1);
    EXPECT_EQ(w.pendingCallCount(), 0u);
    // The next script made takes the freed slot and starts with nothing pending.
    Probe& q = w.create("q").add<Probe>();
    EXPECT_FALSE(q.isCallPending(""));
    q.callLater("Ping", 0.02);
    t.frames(3);
    EXPECT_EQ(q.count, 1);
    EXPECT_EQ(t.journal.with("ping"), (Lines{"ping p", "ping p", "ping p", "ping q"}));
}

TEST_F(Scheduler, UnknownOperationIsRefusedWhenScheduled) {
    Probe& p = w.create("p").add<Probe>();
    // The name is checked while scheduling, so the mistake surfaces at the caller and not a second
    // later inside a frame.
    EXPECT_THROW(p.callLater("Pong", 1), engine::OperationError);
    EXPECT_THROW(p.callLater("Add", 1), engine::OperationError);  // takes an argument
}

TEST_F(Scheduler, ZeroDelayCallScheduledDuringTheSchedulerRunsNextFrame) {
    Probe& p = w.create("p").add<Probe>();
    p.callRepeating("Ping", 0, 0);  // interval 0: once per frame, never a loop
    t.frames(3);
    EXPECT_EQ(p.count, 3);
}

TEST_F(Scheduler, LongStallIsClamped) {
    Probe& p = w.create("p").add<Probe>();
    p.callLater("Ping", 1);
    // Ten seconds pass outside, but the frame counts as 0.25 s, so the call due after 1 s has to
    // wait.
    w.frame(10.0);
    EXPECT_FLOAT_EQ(w.time().unscaledDt(), 0.25f);
    EXPECT_EQ(p.count, 0);
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    // a and b share a seed and must be drawn from in the same order and with the same bounds to
    // stay in step.
    engine::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        float fa = a.range(-2.0f, 3.0f);
        EXPECT_EQ(fa, b.range(-2.0f, 3.0f));
        EXPECT_GE(fa, -2.0f);
        EXPECT_LE(fa, 3.0f);
        // The upper bound is exclusive for integers: range(0, 5) gives 0 to 4.
        int ia = a.range(0, 5);
        EXPECT_EQ(ia, b.range(0, 5));
        EXPECT_GE(ia, 0);
        EXPECT_LT(ia, 5);
        differs |= c.range(0, 1000) != ia;
    }
    EXPECT_TRUE(differs);
    // Equal bounds leave nothing to choose from, and the bound itself comes back.
    EXPECT_EQ(a.range(3, 3), 3);
}

}  // namespace
