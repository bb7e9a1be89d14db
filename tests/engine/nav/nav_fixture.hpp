#pragma once
// The yard most navigation tests walk in, and a world with a navigation system.
//
// A 20 x 20 m floor with its top at y = 0; a wall 1 m thick, 3 m high and 8 m long across
// its middle (x in [-0.5, 0.5], z in [-4, 4]); a 0.3 m step and a 0.6 m step, 4 x 4 m,
// around (6, -7) and (-6, -7); and a 6 x 6 m island at x = 30, cut off from the floor.

#include <string>

#include "engine/log.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/world.hpp"
#include "tests/engine/nav/test_box.hpp"

namespace navtest {

constexpr engine::Vec3 kWallCenter{0, 1.5f, 0};
constexpr engine::Vec3 kWallSize{1, 3, 8};
constexpr double kStep = 1.0 / 50;

engine::TriangleMesh yardGeometry();
// Whether p (flat) is within margin of the wall's footprint.
bool nearWall(engine::Vec3 p, float margin);
float flatDistance(engine::Vec3 a, engine::Vec3 b);
float pathLength(const std::vector<engine::Vec3>& corners);

struct NavWorld {
    NavWorld();
    engine::World world;
    engine::LogCapture log{world.log()};
    engine::NavigationSystem nav{world};

    engine::SceneObject& box(std::string name, engine::Vec3 center, engine::Vec3 size);
    void buildYard();
    engine::NavAgent& agent(engine::Vec3 at, std::string name = "agent");
    void frames(int n);
    // Steps until the agent stands at the end of its path (at most maxFrames), calling
    // each() after every frame; returns the frames it took, or -1.
    template <class F>
    int walk(engine::NavAgent& a, int maxFrames, F each) {
        for (int i = 1; i <= maxFrames; ++i) {
            world.frame(kStep);
            each();
            if (!a.pathPending() && a.hasPath() && a.remainingDistance() <= a.stoppingDistance + 1e-3f &&
                a.velocity() == engine::Vec3{})
                return i;
        }
        return -1;
    }
    int walk(engine::NavAgent& a, int maxFrames) {
        return walk(a, maxFrames, [] {});
    }
};

}  // namespace navtest
