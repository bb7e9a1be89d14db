/*
 * Runs a small world frame by frame and compares the steps its scripts ran with an expected list.
 * Probes write a line per step into the journal, such as "frame child", and the tests clear or
 * filter it to look at one stretch or one object. Some of the other script kinds act from inside a
 * step: they spawn, throw, quit, replace the scene or change a later script while the pass is
 * under way. Each kind needs its ENGINE_KIND line in the class and, after engine/describe.hpp, a
 * definition with a describe body.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/scene_file.hpp"
#include "tests/engine/probe.hpp"

using engine::SceneObject;
using testkit::Probe;

namespace {

using Lines = std::vector<std::string>;

// Each test gets a new fixture, so it starts with its own world and journal. The two references
// point into t, which must stay declared before them because members are initialised in
// declaration order.
struct Lifecycle : ::testing::Test {
    testkit::TestWorld t;
    engine::World& w = t.world;
    Lines& log = t.journal.lines;
};

// Spawns a child probe from its per-frame step, once.
class Spawner : public Probe {
    ENGINE_KIND(Spawner)
public:
    bool spawned = false;

protected:
    void onFrame() override {
        Probe::onFrame();
        if (spawned) return;
        spawned = true;
        world().create("spawned").add<Probe>();
    }
};

class Thrower : public engine::Script {
    ENGINE_KIND(Thrower)
protected:
    void onFrame() override { throw std::runtime_error("boom"); }
};

// Only a late step, declared private (as a kind's members are right after ENGINE_KIND).
class LateOnly : public engine::Script {
    ENGINE_KIND(LateOnly)
    void onLateFrame() override { ++lates; }

public:
    int lates = 0;
};

// Inherits the private late step: the frame must still find it.
class LateOnlyChild : public LateOnly {
    ENGINE_KIND(LateOnlyChild)
};

class Idle : public engine::Script {
    ENGINE_KIND(Idle)
};

// Replaces the scene from its per-frame step, once: every scene script after it in the
// pass is gone before its turn.
class Replacer : public engine::Script {
    ENGINE_KIND(Replacer)
protected:
    void onFrame() override {
        if (done) return;
        // Set before the scene goes: a script kept across loads survives its own replacement and
        // would otherwise replace the scene again in the next frame.
        done = true;
        world().replaceScene(engine::SceneSpec{});
    }
    bool done = false;
};

// Does one thing from its first per-frame step, to a script later in the same pass.
class Meddler : public engine::Script {
    ENGINE_KIND(Meddler)
public:
    std::function<void()> act;

protected:
    void onFrame() override {
        // The member is emptied before the call, so the action runs once even over many frames,
        // and the function itself lives in a temporary until it returns.
        if (act) std::exchange(act, nullptr)();
    }
};

// Quits from its per-frame step, as a menu button's click does.
class Quitter : public engine::Script {
    ENGINE_KIND(Quitter)
protected:
    void onFrame() override {
        if (!world().quitRequested()) world().quit();
    }
};
}  // namespace

#include "engine/describe.hpp"
// A kind built on another described kind names it with inherit, as here and in LateOnlyChild; the
// kinds directly on Script leave the body empty.
ENGINE_DEFINE_KIND(Spawner)
void Spawner::describe(engine::TypeBuilder<Spawner>& t) { t.inherit<Probe>(); }
ENGINE_DEFINE_KIND(Thrower)
void Thrower::describe(engine::TypeBuilder<Thrower>&) {}
ENGINE_DEFINE_KIND(LateOnly)
void LateOnly::describe(engine::TypeBuilder<LateOnly>&) {}
ENGINE_DEFINE_KIND(LateOnlyChild)
void LateOnlyChild::describe(engine::TypeBuilder<LateOnlyChild>& t) { t.inherit<LateOnly>(); }
ENGINE_DEFINE_KIND(Idle)
void Idle::describe(engine::TypeBuilder<Idle>&) {}
ENGINE_DEFINE_KIND(Replacer)
void Replacer::describe(engine::TypeBuilder<Replacer>&) {}
ENGINE_DEFINE_KIND(Meddler)
void Meddler::describe(engine::TypeBuilder<Meddler>&) {}
ENGINE_DEFINE_KIND(Quitter)
void Quitter::describe(engine::TypeBuilder<Quitter>&) {}

namespace {

TEST_F(Lifecycle, SteadyOrderIsParentsFirstAndFirstFrameBeforeFrame) {
    SceneObject& parent = w.create("parent");
    SceneObject& child = w.create("child", &parent);
    // The child gets its probe first, so creation and activation run child first; the per-frame
    // lines below then show the hierarchy deciding the order, not the order of adding.
    child.add<Probe>();
    parent.add<Probe>();
    EXPECT_EQ(log, (Lines{"create child", "activate child", "create parent", "activate parent"}));
    log.clear();
    t.frames(2);
    // Within a frame both frame steps run before the first late step, and the second frame has no
    // first-frame lines because those run once per script.
    EXPECT_EQ(log, (Lines{"first parent", "first child", "frame parent", "frame child", "late parent", "late child",
                          "frame parent", "frame child", "late parent", "late child"}));
}

TEST_F(Lifecycle, ObjectCreatedMidFrameGetsFirstFrameBeforeItsFirstFrameStep) {
    w.create("spawner").add<Spawner>();
    t.frames(2);
    Lines mine;
    for (auto& l : log)
        if (l.ends_with(" spawned")) mine.push_back(l);
    // Nothing else in the frame it was made in: its steps start with the next frame's first-frame step.
    EXPECT_EQ(mine, (Lines{"create spawned", "activate spawned", "first spawned", "frame spawned", "late spawned"}));
}

TEST_F(Lifecycle, APassSkipsOnlyKindsThatKeepItsEmptyDefault) {
    // steps() is a bit set of the steps a kind overrides. LateOnlyChild overrides none itself and
    // must still report the one it inherits, or the pass would skip it.
    EXPECT_EQ(w.types().of<Probe>().steps(), engine::kFrameStep | engine::kLateFrameStep);
    EXPECT_EQ(w.types().of<Idle>().steps(), 0u);
    EXPECT_EQ(w.types().of<LateOnly>().steps(), engine::kLateFrameStep);
    EXPECT_EQ(w.types().of<LateOnlyChild>().steps(), engine::kLateFrameStep);

    auto& child = w.create("child").add<LateOnlyChild>();
    w.create("idle").add<Idle>();
    w.create("probe").add<testkit::LoudProbe>();
    t.frames(2);
    EXPECT_EQ(child.lates, 2);
    EXPECT_EQ(t.journal.with("frame"), (Lines{"frame probe", "frame probe"}));
}

TEST_F(Lifecycle, AChangeMadeEarlierInThePassDecidesWhetherALaterScriptStepsThisFrame) {
    struct Case {
        const char* what;
        std::function<void(Probe&)> act;
        Lines steps;  // the target's per-frame and late steps in that frame
    };
    const std::vector<Case> cases = {
        {"nothing", [](Probe&) {}, {"frame target", "late target"}},
        {"disable it", [](Probe& p) { p.setEnabled(false); }, {}},
        {"deactivate its object", [](Probe& p) { p.object().setActive(false); }, {}},
        {"deactivate its parent", [](Probe& p) { p.object().parent()->setActive(false); }, {}},
        {"destroy its object", [](Probe& p) { p.world().destroy(p.object()); }, {}},
        {"destroy its parent", [](Probe& p) { p.world().destroy(*p.object().parent()); }, {}},
        {"disable and enable it again",
         [](Probe& p) {
             p.setEnabled(false);
             p.setEnabled(true);
         },
         {"frame target", "late target"}},
    };
    for (const Case& c : cases) {
        // A new world per case, because a case may leave the target destroyed or switched off.
        testkit::TestWorld world;
        // Made first so that its step comes before the target's in the same pass; the holder gives
        // the cases a parent to act on.
        Meddler& meddler = world.world.create("meddler").add<Meddler>();
        SceneObject& holder = world.world.create("holder");
        Probe& target = world.world.create("target", &holder).add<Probe>();
        // Captures by reference, which holds because the single frame below runs the action while
        // c and target still exist.
        meddler.act = [&] { c.act(target); };
        world.frames(1);
        Lines steps;
        for (const auto& l : world.journal.lines)
            if (l == "frame target" || l == "late target") steps.push_back(l);
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST_F(Lifecycle, AComponentEnabledAfterQuietFramesStillGetsItsFirstFrameStep) {
    w.create("steady").add<Probe>();
    auto& later = w.create("later").add<Probe>();
    // Switched off before any frame, so its first-frame step is still owed when it is enabled
    // three frames later.
    later.setEnabled(false);
    t.frames(3);
    log.clear();
    later.setEnabled(true);
    t.frames(1);
    Lines mine;
    for (auto& l : log)
        if (l.ends_with(" later")) mine.push_back(l);
    EXPECT_EQ(mine, (Lines{"activate later", "first later", "frame later", "late later"}));
}

TEST_F(Lifecycle, AQuitFromAPerFrameStepRunsEveryQuitStepAndTheFrameGoesOn) {
    w.create("before").add<Probe>();
    w.create("quitter").add<Quitter>();
    w.create("after").add<Probe>();
    t.frames(1);
    EXPECT_TRUE(w.quitRequested());
    EXPECT_EQ(t.journal.with("quit"), (Lines{"quit before", "quit after"}));
    EXPECT_EQ(t.journal.with("frame"), (Lines{"frame before", "frame after"}));
    EXPECT_EQ(t.journal.with("late"), (Lines{"late before", "late after"}));
}

TEST_F(Lifecycle, AStepThatReplacesTheSceneEndsThePassForEveryScriptItTookAway) {
    SceneObject& director = w.create("director");
    director.add<Replacer>();
    w.keepAcrossLoads(director);
    w.create("a").add<Probe>();
    w.create("b").add<Probe>();
    t.frames(1);  // their first-frame steps, then the director's per-frame step comes first
    EXPECT_EQ(t.journal.with("first"), (Lines{"first a", "first b"}));
    // The director is the first root, so the probes leave the pass before their per-frame turn,
    // although their first-frame steps have run.
    EXPECT_EQ(t.journal.with("frame"), Lines{});
    EXPECT_EQ(t.journal.with("destroy"), (Lines{"destroy a", "destroy b"}));
    EXPECT_EQ(w.roots().size(), 1u);
    EXPECT_EQ(w.liveObjectCount(), 1u);
}

TEST_F(Lifecycle, RootsKeepTheirOrderThroughManyDestructionsAndNewRootsGoLast) {
    // The raw pointers stay usable because each object is destroyed at most once, and the second
    // loop touches just indexes 20 to 39.
    std::vector<SceneObject*> made;
    for (int i = 0; i < 40; ++i) made.push_back(&w.create("r" + std::to_string(i)));
    // Two of every three go, over two frames, so the list is tidied between them.
    for (int i = 0; i < 20; ++i)
        if (i % 3 != 0) w.destroy(*made[static_cast<std::size_t>(i)]);
    t.frames(1);
    for (int i = 20; i < 40; ++i)
        if (i % 3 != 0) w.destroy(*made[static_cast<std::size_t>(i)]);
    t.frames(1);
    w.create("late");
    Lines names;
    for (SceneObject* r : w.roots()) names.push_back(r->name());
    Lines want;
    // Survivors are the multiples of 3, r0 to r39, which makes 14 names; with the new root 15
    // objects are alive.
    for (int i = 0; i < 40; i += 3) want.push_back("r" + std::to_string(i));
    want.push_back("late");
    EXPECT_EQ(names, want);
    EXPECT_EQ(w.liveObjectCount(), want.size());
    EXPECT_NE(w.findPath("r39"), nullptr);
    EXPECT_EQ(w.findPath("r38"), nullptr);
    EXPECT_EQ(w.find("late"), w.roots().back());
}

TEST_F(Lifecycle, ActivationWalksTheSubtreeWhoseActiveInHierarchyChanges) {
    SceneObject& a = w.create("a");
    SceneObject& b = w.create("b", &a);
    SceneObject& c = w.create("c", &b);
    b.add<Probe>();
    c.add<Probe>();
    // Switched off by itself, so the later change of a must not deactivate it a second time.
    c.setActive(false);
    log.clear();

    a.setActive(false);  // b goes inactive; c was already
    EXPECT_EQ(log, (Lines{"deactivate b"}));
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_TRUE(b.activeSelf());

    log.clear();
    c.setActive(true);  // parent chain inactive: nothing runs
    EXPECT_TRUE(log.empty());
    // Now the whole chain is active, so c's own flag from the earlier call takes effect, after its
    // parent b.
    a.setActive(true);
    EXPECT_EQ(log, (Lines{"activate b", "activate c"}));
}

TEST_F(Lifecycle, CreationIsDeferredUntilFirstActivation) {
    SceneObject& o = w.create("late");
    o.setActive(false);
    o.add<Probe>();
    EXPECT_TRUE(log.empty());
    o.setActive(true);
    EXPECT_EQ(log, (Lines{"create late", "activate late"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotActivated) {
    SceneObject& o = w.create("o");
    o.setActive(false);
    Probe& p = o.add<Probe>();
    p.setEnabled(false);
    o.setActive(true);
    // Activating the object runs the create step even for a disabled script; activation and the
    // first-frame step wait until it is enabled.
    EXPECT_EQ(log, (Lines{"create o"}));
    t.frames(1);
    EXPECT_EQ(log.size(), 1u);
    p.setEnabled(true);
    t.frames(1);
    EXPECT_EQ(log, (Lines{"create o", "activate o", "first o", "frame o", "late o"}));
}

TEST_F(Lifecycle, DestructionHappensAtEndOfFrameAndRefsReadEmpty) {
    SceneObject& o = w.create("doomed");
    w.create("kid", &o).add<Probe>();
    Probe& p = o.add<Probe>();
    engine::Ref<SceneObject> ref(o);
    engine::Ref<Probe> pref(p);
    t.frames(1);
    log.clear();

    w.destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    EXPECT_TRUE(o.destroyRequested());
    // Ends the frame that carries the destruction out: the whole subtree is deactivated first,
    // parent before child, and then destroyed in the same order.
    t.frames(1);
    // No further per-frame steps once destruction was asked for.
    EXPECT_EQ(log, (Lines{"deactivate doomed", "deactivate kid", "destroy doomed", "destroy kid"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(pref);
    EXPECT_EQ(w.findPath("doomed"), nullptr);
    EXPECT_EQ(w.liveObjectCount(), 0u);
}

TEST_F(Lifecycle, DelayedDestructionCountsScaledTime) {
    SceneObject& o = w.create("later");
    engine::Ref<SceneObject> ref(o);
    w.destroy(o, 0.1);
    // At 0.02 s a frame, four frames leave the 0.1 s delay unfinished; the fifth counted one,
    // after the pause, completes it.
    t.frames(4);  // 0.08 s
    EXPECT_TRUE(ref);
    w.time().setScale(0);
    // With scale 0 these frames add nothing; counted in unscaled time they would add 1 s and end
    // the delay.
    t.frames(50);
    EXPECT_TRUE(ref);
    w.time().setScale(1);
    t.frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, RefFromADestroyedWorldReadsEmpty) {
    engine::Ref<SceneObject> ref;
    {
        testkit::TestWorld other;
        // The reference outlives the world it points into, so reading it after the inner scope
        // must not touch the dead object.
        ref = other.world.create("gone");
        EXPECT_TRUE(ref);
    }
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, FindSkipsInactiveObjectsAndFindAllListsActiveInstances) {
    SceneObject& a = w.create("same");
    SceneObject& b = w.create("same");
    a.add<Probe>().label = "a";
    b.add<Probe>().label = "b";
    a.setActive(false);
    EXPECT_EQ(w.find("same"), &b);
    auto all = w.findAll<Probe>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->label, "b");
    EXPECT_EQ(w.findPath("same"), &a);  // paths see inactive objects
}

TEST_F(Lifecycle, ClearDestroysSceneThenKeptObjectsWithTheirSteps) {
    SceneObject& kept = w.create("kept");
    kept.add<Probe>();
    w.keepAcrossLoads(kept);
    w.create("scene").add<Probe>();
    log.clear();
    w.clear();
    // The kept object was made first and still goes last, and no frame is needed for the steps to
    // run.
    EXPECT_EQ(log, (Lines{"deactivate scene", "destroy scene", "deactivate kept", "destroy kept"}));
    EXPECT_EQ(w.liveObjectCount(), 0u);
}

TEST_F(Lifecycle, QuitRunsQuitStepsOfLiveScripts) {
    w.create("q").add<Probe>();
    t.frames(1);
    log.clear();
    w.quit();
    EXPECT_EQ(log, (Lines{"quit q"}));
    EXPECT_TRUE(w.quitRequested());
}

TEST_F(Lifecycle, AFailingStepIsLoggedAndTheFrameGoesOn) {
    engine::LogCapture capture(w.log());
    w.create("bad").add<Thrower>();
    w.create("after").add<Probe>();
    t.frames(1);
    EXPECT_TRUE(capture.contains("Thrower.frame on 'bad': boom"));
    EXPECT_EQ(t.journal.with("frame"), (Lines{"frame after"}));
}

TEST_F(Lifecycle, CallByNameChecksTheOperationAndItsArgument) {
    Probe& p = w.create("o").add<Probe>();
    EXPECT_THROW(p.call("Nope"), engine::OperationError);
    try {
        // The call is repeated to read the message; a call that does not throw would pass this
        // block unnoticed, which the EXPECT_THROW above covers.
        p.call("Nope");
    } catch (const engine::OperationError& e) {
        EXPECT_STREQ(e.what(), "unknown operation Probe.Nope");
    }
    EXPECT_THROW(p.call("Add", engine::Arg::of(std::string("x"))), engine::OperationError);
    p.call("Add", engine::Arg::number(3));
    p.call("Scale", engine::Arg::number(2));  // int converts to float
    // The 3 comes from Add; the refused string call and Scale leave count alone.
    EXPECT_EQ(p.count, 3);
}

}  // namespace
