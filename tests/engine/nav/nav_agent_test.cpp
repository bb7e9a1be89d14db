#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/nav/nav_fixture.hpp"

using engine::NavAgent;
using engine::NavPathStatus;
using engine::Vec3;
using navtest::flatDistance;

namespace {

struct Agents : ::testing::Test {
    Agents() { t.buildYard(); }
    navtest::NavWorld t;
};

TEST_F(Agents, WalkAroundTheWallWithoutEnteringItAndArrive) {
    NavAgent& a = t.agent({-5, 0, 0});
    a.setDestination({5, 0, 0});
    float last = std::numeric_limits<float>::infinity();
    bool shrinking = true, clearOfWall = true;
    std::size_t corners = 0;
    int frames = t.walk(a, 400, [&] {
        if (corners == 0) corners = a.corners().size();
        float left = a.remainingDistance();
        shrinking = shrinking && left < last;
        last = left;
        clearOfWall = clearOfWall && !navtest::nearWall(a.object().position(), 0.1f);
    });
    ASSERT_GT(frames, 0) << "never arrived; " << a.remainingDistance() << " m left";
    EXPECT_GE(corners, 3u);  // it had to turn at least once
    EXPECT_TRUE(shrinking);
    EXPECT_TRUE(clearOfWall);
    // About 13.4 m at 3.5 m/s, with the speeding up and braking: well under 6 s.
    EXPECT_GT(frames, 190);
    EXPECT_LT(frames, 300);
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    EXPECT_LT(flatDistance(a.object().position(), {5, 0, 0}), 1e-3f);
    EXPECT_NEAR(a.object().position().y, 0, 1e-4f);
    EXPECT_TRUE(a.hasPath());
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);

    // Arrived, it stays put, and asking for where it stands again searches nothing.
    Vec3 here = a.object().position();
    a.setDestination({5, 0, 0});
    EXPECT_FALSE(a.pathPending());
    t.frames(20);
    EXPECT_EQ(a.object().position(), here);
}

TEST_F(Agents, APathIsPendingUntilTheSearchStepAndSearchesQueueOverFrames) {
    NavAgent& a = t.agent({-8, 0, 6});
    EXPECT_FALSE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.pathStatus(), NavPathStatus::None);
    EXPECT_EQ(a.remainingDistance(), 0.0f);

    a.setDestination({8, 0, 6});
    EXPECT_TRUE(a.pathPending());
    EXPECT_TRUE(std::isinf(a.remainingDistance()));
    t.frames(1);
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    EXPECT_NEAR(a.remainingDistance(), 16.0f - a.velocity().length() * navtest::kStep, 0.01f);

    // A destination that barely moved keeps the path; one that moved away needs another.
    a.setDestination({8, 0, 6.3f});
    EXPECT_FALSE(a.pathPending());
    a.setDestination({8, 0, -6});
    EXPECT_TRUE(a.pathPending());
    t.frames(1);
    EXPECT_FALSE(a.pathPending());

    // Two searches a frame: five agents asking at once wait their turn, oldest first,
    // and an agent switched off while waiting gives its turn away.
    t.nav.searchesPerFrame = 2;
    std::vector<NavAgent*> crowd;
    for (int i = 0; i < 5; ++i) {
        crowd.push_back(&t.agent({-8, 0, 5.0f + static_cast<float>(i)}, "crowd " + std::to_string(i)));
        crowd.back()->setDestination({8, 0, 5.0f + static_cast<float>(i)});
    }
    crowd[1]->object().setActive(false);
    auto pending = [&] {
        std::string s;
        for (NavAgent* c : crowd) s += c->pathPending() ? 'P' : '-';
        return s;
    };
    EXPECT_EQ(pending(), "PPPPP");
    t.frames(1);
    EXPECT_EQ(pending(), "-P-PP");
    crowd[1]->object().setActive(true);  // back at the end of the queue
    t.frames(1);
    EXPECT_EQ(pending(), "-P---");
    t.frames(1);
    EXPECT_EQ(pending(), "-----");
    EXPECT_EQ(t.nav.waitingSearches(), 0u);
}

TEST_F(Agents, ATargetMovingAShortWayInTheOpenCostsNoSearch) {
    NavAgent& a = t.agent({-8, 0, 4.8f});
    a.setDestination({-4, 0, 4.8f});
    ASSERT_GT(t.walk(a, 200), 0);
    const std::uint64_t searches = t.nav.searchesRun();

    // 1.5 m on, in plain sight: the path is drawn on at once.
    a.setDestination({-2.5f, 0, 4.8f});
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(t.nav.searchesRun(), searches);
    EXPECT_LT(flatDistance(a.corners().back(), {-2.5f, 0, 4.8f}), 1e-3f);
    ASSERT_GT(t.walk(a, 200), 0);
    EXPECT_LT(flatDistance(a.object().position(), {-2.5f, 0, 4.8f}), 1e-3f);
    // A path drawn on like that is searched afresh once, a while later, to straighten it.
    t.frames(t.nav.refreshFrames);
    EXPECT_EQ(t.nav.searchesRun(), searches + 1);

    // Around the end of the wall is not in plain sight: that takes a search.
    a.setDestination({-1.2f, 0, 4.6f});
    ASSERT_GT(t.walk(a, 200), 0);
    a.setDestination({1.2f, 0, 3});
    EXPECT_TRUE(a.pathPending());
    bool clearOfWall = true;
    ASSERT_GT(t.walk(a, 200, [&] { clearOfWall = clearOfWall && !navtest::nearWall(a.object().position(), 0.1f); }), 0);
    EXPECT_TRUE(clearOfWall);
}

TEST_F(Agents, StandStillWhileTimeIsStoppedAndStillGetTheirPaths) {
    NavAgent& a = t.agent({-8, 0, 6});
    a.setDestination({8, 0, 6});
    t.frames(10);
    Vec3 at = a.object().position();
    float left = a.remainingDistance();
    ASSERT_GT(at.x, -8.0f);

    t.world.time().setScale(0);
    t.frames(25);
    EXPECT_EQ(a.object().position(), at);
    EXPECT_EQ(a.remainingDistance(), left);
    a.setDestination({8, 0, -6});  // searched while paused, walked once time runs again
    t.frames(1);
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(a.object().position(), at);

    t.world.time().setScale(1);
    t.frames(5);
    EXPECT_NE(a.object().position(), at);
    EXPECT_GT(t.walk(a, 400), 0);
    EXPECT_LT(flatDistance(a.object().position(), {8, 0, -6}), 1e-3f);
}

TEST_F(Agents, UnreachableDestinationsEndAtTheNearestReachablePointOrNowhere) {
    struct Case {
        const char* name;
        Vec3 from, to;
        NavPathStatus status;
        Vec3 end;  // where the agent comes to stand
    };
    const Case cases[] = {
        {"cut-off island", {0, 0, 8}, {30, 0, 0}, NavPathStatus::Partial, {9.6f, 0, 0}},
        {"just off the edge", {0, 0, 8}, {11, 0, 8}, NavPathStatus::Complete, {9.6f, 0, 8}},
        {"far off the mesh", {0, 0, 8}, {0, 0, 40}, NavPathStatus::Invalid, {0, 0, 8}},
        {"agent off the mesh", {0, 0, 40}, {0, 0, 8}, NavPathStatus::Invalid, {0, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent& a = t.agent(c.from, c.name);
        a.setDestination(c.to);
        t.frames(1);
        EXPECT_FALSE(a.pathPending());
        EXPECT_EQ(a.pathStatus(), c.status);
        EXPECT_EQ(a.hasPath(), c.status != NavPathStatus::Invalid);
        t.frames(300);
        EXPECT_LT(flatDistance(a.object().position(), c.end), 0.3f);
        EXPECT_EQ(a.remainingDistance(), 0.0f);
        EXPECT_EQ(a.velocity(), Vec3{});
        t.world.destroy(a.object());
    }
    EXPECT_TRUE(t.log.contains("NavAgent on 'agent off the mesh' is off the navigation mesh"));
}

TEST_F(Agents, BrakingStoppingDistanceAndFacing) {
    struct Case {
        const char* name;
        bool autoBraking;
        float stoppingDistance;
        float speedNearEnd;  // speed once within 0.25 m of where it stops, at most or about
        bool slows;
    };
    const Case cases[] = {
        // Braking at 8 m/s², it is down to about sqrt(2 * 8 * 0.25) = 2 m/s there.
        {"brakes", true, 0, 2.2f, true},
        {"runs in at full speed", false, 0, 3.5f, false},
        {"stops 1.5 m short", true, 1.5f, 2.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent& a = t.agent({-8, 0, 7}, c.name);
        a.autoBraking = c.autoBraking;
        a.stoppingDistance = c.stoppingDistance;
        a.setDestination({-2, 0, 7});
        float speedNearEnd = -1;
        int frames = t.walk(a, 300, [&] {
            if (speedNearEnd < 0 && a.remainingDistance() < c.stoppingDistance + 0.25f)
                speedNearEnd = a.velocity().length();
        });
        ASSERT_GT(frames, 0);
        if (c.slows)
            EXPECT_LE(speedNearEnd, c.speedNearEnd);
        else
            EXPECT_NEAR(speedNearEnd, c.speedNearEnd, 0.01f);
        EXPECT_GE(a.remainingDistance(), c.stoppingDistance);
        EXPECT_LE(a.remainingDistance(), c.stoppingDistance + 1e-3f);
        EXPECT_NEAR(flatDistance(a.object().position(), {-2, 0, 7}), c.stoppingDistance, 1e-3f);
        // It set off facing +z and turned to face its way, +x.
        EXPECT_GT(a.object().forward().x, 0.999f);
        t.world.destroy(a.object());
    }
}

TEST_F(Agents, IsStoppedHaltsWithinBrakingAndResumes) {
    NavAgent& a = t.agent({-8, 0, 6});
    a.setDestination({8, 0, 6});
    t.frames(50);
    ASSERT_NEAR(a.velocity().length(), a.speed, 1e-3f);
    a.isStopped = true;
    t.frames(23);  // 3.5 m/s at 8 m/s² takes 0.4375 s
    EXPECT_EQ(a.velocity(), Vec3{});
    Vec3 at = a.object().position();
    t.frames(10);
    EXPECT_EQ(a.object().position(), at);
    EXPECT_TRUE(a.hasPath());
    a.isStopped = false;
    EXPECT_GT(t.walk(a, 400), 0);
    EXPECT_LT(flatDistance(a.object().position(), {8, 0, 6}), 1e-3f);
}

TEST_F(Agents, AnAgentMovedBySomeoneElseWalksOnFromWhereItWasPut) {
    NavAgent& a = t.agent({-8, 0, 6});
    a.setDestination({8, 0, 6});
    t.frames(20);
    a.object().setPosition({-2, 0, -6});  // the wall is now in its way
    t.frames(1);
    EXPECT_LT(flatDistance(a.object().position(), {-2, 0, -6}), 0.1f);
    EXPECT_LT(flatDistance(a.corners().back(), {8, 0, 6}), 1e-3f);
    bool clearOfWall = true;
    EXPECT_GT(t.walk(a, 400, [&] { clearOfWall = clearOfWall && !navtest::nearWall(a.object().position(), 0.1f); }), 0);
    EXPECT_TRUE(clearOfWall);
}

TEST_F(Agents, GeometrySourceWithBadTrianglesIsSkippedAndLogged) {
    t.box("Bad Wall", {0, 1.5f, 8}, {1, 3, 3}).get<navtest::TestBox>()->brokenIndices = true;
    t.nav.rebuild();
    EXPECT_TRUE(t.log.contains("geometry of TestBox on 'Bad Wall' skipped"));
    // The rest of the yard is there; the skipped box is no obstacle.
    EXPECT_EQ(t.nav.mesh().findPath({-5, 0, 8}, {5, 0, 8}).size(), 2u);
}

TEST(AgentsWithoutSystem, JoinTheSystemMadeAfterThem) {
    engine::World world(engine::WorldConfig{TESTS_NAV_CONTENT, 7});
    engine::LogCapture log(world.log());
    world.types().of<navtest::TestBox>();
    engine::SceneObject& floor = world.create("Floor");
    floor.setPosition({0, -0.5f, 0});
    floor.add<navtest::TestBox>().size = {20, 1, 20};
    NavAgent& a = world.create("Walker").add<NavAgent>();
    EXPECT_TRUE(log.contains("NavAgent on 'Walker': no navigation system in this world"));
    a.setDestination({5, 0, 5});
    world.frame(navtest::kStep);
    EXPECT_TRUE(a.pathPending());
    {
        engine::NavigationSystem nav(world);
        EXPECT_EQ(nav.agentCount(), 1u);
        world.frame(navtest::kStep);
        EXPECT_FALSE(a.pathPending());
        EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
    }
    world.frame(navtest::kStep);  // the system is gone: the agent simply stays
}

TEST(NavigationScenes, TheMeshFollowsSceneLoadsAndDestroyedGeometry) {
    navtest::NavWorld t;
    const Vec3 left{-5, 0, 0}, right{5, 0, 0};
    auto around = [&] { return t.nav.mesh().findPath(left, right).size() > 2; };

    t.world.loadScene("Walled Yard");
    t.frames(1);
    NavAgent* guard = t.world.find("Guard")->get<NavAgent>();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->speed, 5.0f);
    EXPECT_EQ(guard->angularSpeed, 360.0f);
    EXPECT_EQ(guard->acceleration, 20.0f);
    EXPECT_EQ(guard->stoppingDistance, 0.25f);
    EXPECT_FALSE(guard->autoBraking);
    EXPECT_TRUE(guard->isStopped);
    EXPECT_TRUE(around());

    // Idle frames with an agent about never build again.
    std::uint64_t version = t.nav.meshVersion();
    t.frames(10);
    EXPECT_EQ(t.nav.meshVersion(), version);

    t.world.destroy(*t.world.find("Wall"));
    t.frames(1);
    EXPECT_FALSE(around());

    t.world.loadScene("Walled Yard");  // the same scene again: the wall is back
    t.frames(1);
    EXPECT_TRUE(around());

    t.world.loadScene("Open Yard");  // its trigger in the wall's place is no obstacle
    t.frames(1);
    EXPECT_FALSE(around());

    // Geometry added in the middle of a scene counts once the mesh is rebuilt.
    t.box("New Wall", navtest::kWallCenter, navtest::kWallSize);
    t.nav.rebuild();
    EXPECT_TRUE(around());
}

}  // namespace
