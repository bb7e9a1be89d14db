/*
 * Checks when trigger volumes report, to whom and in what order. The shared scene has a spherical
 * trigger and a box that starts outside it, both with listeners; a test moves, disables or
 * destroys one of them, runs fixed steps and compares the journal line by line. An overlap shows
 * as a pair of enter lines, one for each side, and its end as a pair of leave lines. Many tests
 * clear the journal between phases so that only the reports of the last change are compared.
 */
#include <functional>

#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::SceneObject;
using engine::Vec3;
using Lines = std::vector<std::string>;

namespace {

// The Sandbox base is built before these members, so the makers can use its world. The zone is
// declared before the walker and its collider therefore enters the world first; the expected order
// of reports depends on that.
struct ZoneScene : Sandbox {
    SceneObject& zone = makeZone();
    SceneObject& walker = makeWalker();

    SceneObject& makeZone() {
        auto& s = sphere("zone", {0, 0, 0}, 1);
        s.setTrigger(true);
        listen(s.object());
        return s.object();
    }
    SceneObject& makeWalker() {
        // With a half size of 0.25 the box reaches to x = -2.75, well clear of the zone's edge at
        // -1.
        auto& b = box("walker", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
        listen(b.object());
        return b.object();
    }
};

struct Triggers : ::testing::Test, ZoneScene {};

// Disarms its own trigger from inside the enter report and notes which pair it heard.
class Disarm : public engine::Script {
    ENGINE_KIND(Disarm)
protected:
    void onTriggerEnter(SceneObject&) override {
        // The current contact is there to be read during a report; once the steps are over it is
        // null again.
        auto* contact = PhysicsWorld::of(world()).currentContact();
        world().services().get<Journal>().lines.push_back("contact " + contact->trigger->object().name() + " " +
                                                          contact->other->object().name());
        // Switching the collider off here ends the overlap in the middle of its own enter report.
        // The leave lines must still come after the walker has heard its enter.
        object().get<SphereCollider>()->setEnabled(false);
    }
};

}  // namespace

#include "engine/describe.hpp"
ENGINE_DEFINE_KIND(Disarm)
void Disarm::describe(engine::TypeBuilder<Disarm>&) {}

namespace {

TEST_F(Triggers, EnterAndLeaveArriveOnceEachOnBothObjectsAtTheStepsTheOverlapBeginsAndEnds) {
    Lines seen;
    // Steps of 0.5 are exact in a float, so x lands on -1, 1 and 3 without rounding error.
    for (float x = -3; x <= 3; x += 0.5f) {
        walker.setPosition({x, 0, 0});
        steps();
        // Four characters of the number are kept: -1.000000 becomes "-1.0" and 1.500000 becomes
        // "1.50". Clearing the lines after each step ties every report to the position that caused
        // it.
        for (auto& l : lines()) seen.push_back(std::to_string(x).substr(0, 4) + " " + l);
        lines().clear();
    }
    // Half a 0.5 box plus the radius: the overlap runs from x = -1.0 to x = 1.0.
    EXPECT_EQ(seen, (Lines{"-1.0 enter zone walker", "-1.0 enter walker zone", "1.50 leave zone walker",
                           "1.50 leave walker zone"}));
    EXPECT_EQ(physics.triggerPairCount(), 0u);
}

TEST_F(Triggers, NothingIsReportedWhileTimeStandsStillAndEverythingArrivesWhenItResumes) {
    world.time().setScale(0);
    walker.setPosition({0, 0, 0});
    // Frames go on running at scale 0, but the walker's new place inside the zone is not reported
    // until time moves again.
    steps(5);
    EXPECT_TRUE(lines().empty());
    world.time().setScale(1);
    steps();
    EXPECT_EQ(lines(), (Lines{"enter zone walker", "enter walker zone"}));

    lines().clear();
    world.time().setScale(0);
    walker.setPosition({5, 0, 0});
    steps(5);
    EXPECT_TRUE(lines().empty());
    world.time().setScale(1);
    steps();
    EXPECT_EQ(lines(), (Lines{"leave zone walker", "leave walker zone"}));
}

TEST_F(Triggers, AColliderTakenAwayInsideTheVolumeLeavesAtOnceAndOnlyOnce) {
    struct Case {
        const char* name;
        std::function<void(ZoneScene&)> takeAway;
        std::function<void(ZoneScene&)> giveBack;  // empty when there is no way back
        Lines expected;
        bool atFrameEnd = false;  // destruction waits for the end of the frame
    };
    const std::vector<Case> cases = {
        {"walker's collider disabled",
         [](ZoneScene& t) { t.walker.get<BoxCollider>()->setEnabled(false); },
         [](ZoneScene& t) { t.walker.get<BoxCollider>()->setEnabled(true); },
         {"leave zone walker", "leave walker zone"}},
        {"walker deactivated",
         [](ZoneScene& t) { t.walker.setActive(false); },
         [](ZoneScene& t) { t.walker.setActive(true); },
         // Its collider goes first, while its listener is still there to hear it.
         {"leave zone walker", "leave walker zone"}},
        {"trigger disabled",
         [](ZoneScene& t) { t.zone.get<SphereCollider>()->setEnabled(false); },
         [](ZoneScene& t) { t.zone.get<SphereCollider>()->setEnabled(true); },
         {"leave zone walker", "leave walker zone"}},
        // A destroyed object hears nothing more; the trigger does.
        {"walker destroyed", [](ZoneScene& t) { t.world.destroy(t.walker); }, {}, {"leave zone walker"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a world of its own, so no pair or disabled collider carries over to the
        // next one.
        ZoneScene t;
        t.walker.setPosition({0, 0, 0});
        t.steps();
        t.lines().clear();
        c.takeAway(t);
        // Only the destruction needs a frame before its leave is due; in the other cases the line
        // must be there as soon as takeAway returns.
        if (c.atFrameEnd) t.steps();
        EXPECT_EQ(t.lines(), c.expected);
        t.lines().clear();
        // Further steps would show a second leave for the same pair.
        t.steps(3);
        EXPECT_TRUE(t.lines().empty());
        EXPECT_EQ(t.physics.triggerPairCount(), 0u);
        // An empty function tests false. The destroyed walker has no way back, so its case ends
        // here.
        if (!c.giveBack) continue;
        c.giveBack(t);
        t.steps();
        EXPECT_EQ(t.lines(), (Lines{"enter zone walker", "enter walker zone"}));
    }
}

TEST_F(Triggers, TwoOverlappingTriggersMakeOnePair) {
    auto& other = sphere("other", {0.5f, 0, 0}, 1);
    other.setTrigger(true);
    listen(other.object());
    // The centres are 0.5 apart and the radii add up to 2, so the overlap lasts through all three
    // steps and must still be reported just once to each side.
    steps(3);
    EXPECT_EQ(lines(), (Lines{"enter zone other", "enter other zone"}));
    EXPECT_TRUE(physics.overlapping(*zone.get<SphereCollider>(), other));
}

TEST_F(Triggers, ReportsOfOneStepComeLeavesFirstThenInTheOrderCollidersEnteredTheWorld) {
    auto& second = sphere("second", {10, 0, 0}, 1);
    second.setTrigger(true);
    listen(second.object());
    auto& late = box("late", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
    listen(late.object());
    walker.setPosition({10, 0, 0});  // into "second"
    steps();
    lines().clear();

    // One step: walker leaves "second"; late, then walker, enter "zone"; late enters "second".
    walker.setPosition({0, 0, 0});
    // Both boxes enter the zone in this step. The walker's lines come before those of "late"
    // because its collider entered the world earlier.
    late.object().setPosition({0.2f, 0, 0});
    steps();
    late.object().setPosition({10, 0, 0});
    // The walker moves but stays inside the zone, so this step brings no line for it.
    walker.setPosition({0.1f, 0, 0});
    steps();
    // The first six lines belong to the first of the two steps, the last four to the second;
    // within each, leaves come before enters.
    EXPECT_EQ(lines(), (Lines{"leave second walker", "leave walker second", "enter zone walker", "enter walker zone",
                              "enter zone late", "enter late zone", "leave zone late", "leave late zone",
                              "enter second late", "enter late second"}));
}

TEST_F(Triggers, ADisarmFromInsideAReportWaitsUntilBothSidesHaveHeardTheEnter) {
    // Added after the zone's listener, so "enter zone walker" is written before the contact line.
    zone.add<Disarm>();
    walker.setPosition({0, 0, 0});
    steps(2);
    EXPECT_EQ(lines(), (Lines{"enter zone walker", "contact zone walker", "enter walker zone", "leave zone walker",
                              "leave walker zone"}));
    EXPECT_EQ(physics.currentContact(), nullptr);
}

TEST_F(Triggers, AFallingBodyPassesThroughAVolumeAndReportsBoth) {
    walker.setPosition({0, 3, 0});
    walker.add<RigidBody>();
    steps(100);  // 2 s: well past the volume
    EXPECT_EQ(lines(), (Lines{"enter zone walker", "enter walker zone", "leave zone walker", "leave walker zone"}));
    // Free fall for 2 s covers about 0.5 * 9.81 * 4 = 19.6, which takes the walker from 3 to about
    // -16.6; the trigger does not hold it up.
    EXPECT_LT(walker.position().y, -10.0f);
}

}  // namespace
