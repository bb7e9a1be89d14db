// Scene utilities: dead bodies and their slow motion, the under-water light, patrols, the
// follow camera's shorter way round and the frame-time readout.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/anim/animator.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/render_settings.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/hazards/scene_utilities.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

using namespace game::hazards;
using engine::Vec3;

// Checks independent scene helpers, each in a fresh world whose frames last a sixtieth of a
// second. Components that read their settings on activation are added to inactive objects,
// configured and then switched on. Timed effects are checked on both sides of their due frame, and
// motion is compared with values worked out by hand. Some helpers run on scaled time and others on
// real time, so several tests change the time scale to tell them apart.
TEST(DeadEnemy, PicksOneOfFourDeathsAndGoesAfterFiveSeconds) {
    hazardtest::HazardKit k;
    std::vector<engine::anim::Animator*> bodies;
    // Forty bodies make a missing number very unlikely: with even, independent draws the chance
    // that one of the four never appears is about 4 × 0.75^40, or 4 in 100,000.
    for (int i = 0; i < 40; ++i) {
        engine::SceneObject& o = k.world.create("Body " + std::to_string(i));
        o.setActive(false);
        auto& a = o.add<engine::anim::Animator>();
        a.controllerName = "TestDeath";
        o.add<DestroyDeadEnemy>();
        o.setActive(true);
        bodies.push_back(&a);
    }
    k.step(1);
    std::set<int> seen;
    for (auto* a : bodies) seen.insert(a->getInt("AnimationNumber"));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
    // Reaches frame 291, or 4.85 s; the following 20 frames lead to 5.18 s, beyond the five-second
    // limit.
    k.step(4 * 60 + 50);
    EXPECT_NE(k.world.findPath("Body 0"), nullptr);
    k.step(20);
    EXPECT_EQ(k.world.findPath("Body 0"), nullptr);
}

TEST(DeadEnemy, SlowmoEndsAtFullSpeedFourRealSecondsLater) {
    // Stopped, normal and nearly stopped starts must all end at 1, which shows that the earlier
    // scale is not restored.
    for (float before : {0.0f, 1.0f, 0.01f}) {
        SCOPED_TRACE(before);
        hazardtest::HazardKit k;
        k.world.time().setScale(before);
        auto& body = k.world.create("Body").add<DestroyDeadEnemy>();
        body.slowmo();
        EXPECT_EQ(k.world.time().scale(), 0.5f);
        // 235 frames are 3.92 real seconds and ten more make 4.08. At half speed that is only
        // about 2 scaled seconds, so a timer on scaled time would still be waiting.
        k.step(235);
        EXPECT_EQ(k.world.time().scale(), 0.5f);
        k.step(10);
        EXPECT_EQ(k.world.time().scale(), 1.0f);
    }
}

struct Water : hazardtest::HazardKit {
    UnderWater& light(std::vector<std::string> frames) {
        engine::SceneObject& o = world.create("Water Light");
        o.setActive(false);
        auto& u = o.add<UnderWater>();
        u.frames = std::move(frames);
        u.fps = 10;
        o.setActive(true);
        return u;
    }
    std::string cookie(UnderWater& u) { return engine::RenderState::of(world).cookie(u.object()); }
};

TEST(UnderWater, StepsThroughItsFramesWithFogOn) {
    Water k;
    auto& u = k.light({"caustic0", "caustic1", "caustic2"});
    k.step(1);  // first frame: the first step at once
    EXPECT_TRUE(engine::RenderState::of(k.world).fog);
    // The test never assigns DirLight; the component fills it with its own object.
    EXPECT_EQ(u.DirLight.get(), &u.object());
    k.step(1);
    EXPECT_EQ(k.cookie(u), "caustic1");
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        // After caustic2 the index wraps to caustic0, so three steps return to the picture shown
        // before the loop.
        k.step(6);  // 0.1 s at 10 fps
        shown.push_back(k.cookie(u));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"caustic2", "caustic0", "caustic1"}));
    // What the headless state reports.
    nlohmann::json state = engine::RenderState::of(k.world).toJson();
    EXPECT_EQ(state["fog"], true);
    EXPECT_EQ(state["cookies"]["Water Light"], "caustic1");

    u.setEnabled(false);
    EXPECT_EQ(k.cookie(u), "");
    EXPECT_FALSE(engine::RenderState::of(k.world).fog);
    // Thirty frames are five picture intervals, enough for a surviving repeat to put a cookie
    // back.
    k.step(30);
    EXPECT_EQ(k.cookie(u), "");  // switched off for good
}

TEST(UnderWater, OneFrameAlwaysAndNoFramesNothingButFog) {
    Water k;
    auto& one = k.light({"caustic0"});
    k.step(2);
    EXPECT_EQ(k.cookie(one), "caustic0");
    // Seven frames exceed one interval of six, so the index has stepped and wrapped from 0 to 0.
    k.step(7);
    EXPECT_EQ(k.cookie(one), "caustic0");
    EXPECT_EQ(one.index, 0);

    Water e;
    // Counted before the light exists, so an equal count later proves that an empty list schedules
    // no repeating call.
    std::size_t calls = e.world.pendingCallCount();
    auto& none = e.light({});
    e.step(1);
    EXPECT_EQ(e.world.pendingCallCount(), calls);
    EXPECT_TRUE(engine::RenderState::of(e.world).fog);
    EXPECT_EQ(e.cookie(none), "");
}

TEST(RotateIt, SpinsByScaledTime) {
    hazardtest::HazardKit k;
    auto& r = k.world.create("Fan").add<RotateIt>();
    r.speed = 90;
    k.world.time().setScale(0.5f);
    // 60 frames at half speed are 0.5 scaled seconds, and 90° per second gives 45°.
    k.step(60);
    EXPECT_NEAR(r.object().localEulerAngles().y, 45, 0.1);
}

struct Walk : hazardtest::HazardKit {
    Walk() { box("Floor", {0, -0.5f, 0}, {30, 1, 30}, 8); }
    Patrol& guard(std::vector<Vec3> points) {
        engine::SceneObject& o = world.create("Guard");
        o.setActive(false);
        auto& agent = o.add<engine::NavAgent>();
        agent.speed = 5;
        auto& p = o.add<Patrol>();
        for (std::size_t i = 0; i < points.size(); ++i) {
            engine::SceneObject& pt = world.create("Point " + std::to_string(i));
            pt.setPosition(points[i]);
            p.points.push_back(pt.ref());
        }
        o.setActive(true);
        return p;
    }
    // The base class is built first, so world already exists here; this member is in turn ready
    // before the constructor body adds the floor.
    engine::NavigationSystem nav{world};
};

TEST(Patrol, WithoutPointsTheAgentStaysIdle) {
    Walk k;
    auto& p = k.guard({});
    k.step(60);
    EXPECT_EQ(p.agent.get(), p.object().get<engine::NavAgent>());
    // Braking is switched off even when there is nowhere to go.
    EXPECT_FALSE(p.agent->autoBraking);
    EXPECT_FALSE(p.agent->hasDestination());
    EXPECT_EQ(p.object().position(), (Vec3{}));
}

TEST(Patrol, WithOnePointItKeepsGoingBackThere) {
    Walk k;
    auto& p = k.guard({{6, 0, 0}});
    k.step(3 * 60);
    EXPECT_LT(distance(p.object().position(), {6, 0, 0}), 0.6f);
    EXPECT_EQ(p.destPoint, 0);
    // Twelve units from the point; at speed 5, four seconds cover up to 20, leaving time to
    // return.
    p.object().setPosition({-6, 0, 0});  // pushed away
    k.step(4 * 60);
    EXPECT_LT(distance(p.object().position(), {6, 0, 0}), 0.6f);
}

TEST(SmoothFollow, TurnsTheShorterWayRound) {
    struct Case {
        float from, to, expectMid;
    };
    // From 170 to -170 the raw difference of -340 wraps to 20, so halfway is 180. Results are not
    // folded back into one range: the mirrored case gives -180.
    for (Case c : {Case{170, -170, 180}, Case{-170, 170, -180}, Case{10, 350, 0}, Case{0, 90, 45}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_NEAR(lerpAngle(c.from, c.to, 0.5f), c.expectMid, 1e-3);
    }
    EXPECT_NEAR(lerpAngle(0, 90, 3), 90, 1e-4);  // the factor is clamped

    hazardtest::HazardKit k;
    engine::SceneObject& target = k.world.create("Car");
    target.setEulerAngles({0, 170, 0});
    auto& cam = k.world.create("Camera").add<SmoothFollow>();
    cam.object().setEulerAngles({0, -170, 0});
    cam.target = target.ref();
    k.step(1);
    // 20° apart through 180: a step of 3/60 of that; the long way would land near 173.
    float yaw = std::fmod(cam.object().eulerAngles().y + 360.0f, 360.0f);
    // -170 is the same heading as 190, and one frame covers 3/60 of the 20° gap, giving 189.
    EXPECT_NEAR(yaw, 190 - 20 * 3.0f / 60, 0.05);
    EXPECT_NEAR(cam.object().position().y, 5 * 2.0f / 60, 1e-4);  // rising to the target's height + 5
    Vec3 flat = cam.object().position();
    // Height is dropped because the distance of 10 is horizontal; the rise of 0.167 would lengthen
    // the vector to about 10.0014, outside the tolerance.
    flat.y = 0;
    EXPECT_NEAR(flat.length(), 10, 1e-3);
}

TEST(SmoothFollow, WithoutATargetTheCameraStays) {
    hazardtest::HazardKit k;
    auto& cam = k.world.create("Camera").add<SmoothFollow>();
    cam.object().setPosition({1, 2, 3});
    k.step(30);
    EXPECT_EQ(cam.object().position(), (Vec3{1, 2, 3}));
}

TEST(FPSDisplay, SettlesOnSixteenPointSevenAtSixtyHertz) {
    hazardtest::HazardKit k;
    engine::ui::UiSystem ui(k.world);
    ui.setScreenSize({1280, 720});
    auto& d = k.world.create("Frame Time").add<FPSDisplay>();
    k.step(1);
    EXPECT_GT(1 / d.deltaTime, 300);  // starting from 0, the first readings run far too high
    // The reading is smoothed, so it needs many frames to climb from 0 to the true frame time.
    k.step(300);
    ui.guiPass();
    const auto& labels = ui.gui().labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "16.7 ms (60 fps)");
    EXPECT_EQ(labels[0].rect, (engine::ui::Rect{0, 0, 1280, 14}));
    EXPECT_EQ(labels[0].style.fontSize, 28);
    EXPECT_EQ(labels[0].style.alignment, engine::ui::TextAlign::UpperLeft);
    EXPECT_EQ(labels[0].style.color, (engine::Color{0, 0, 0.5f, 1}));
}

}  // namespace
