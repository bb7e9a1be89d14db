/*
 * Builds the yard for the navigation tests from one table of boxes, either as a bare triangle mesh
 * or as objects in a world, so both give the same ground. The helpers beside it measure positions
 * and paths, and step the world at a fixed rate.
 */
#include "tests/engine/nav/nav_fixture.hpp"

#include <cmath>

namespace navtest {

using engine::Vec3;

namespace {
struct Part {
    Vec3 center, size;
};
// Centres and full sizes: the floor's centre at -0.5 with height 1 puts its top at y 0. The floor
// ends at x 10 and the island starts at 27, so no ground joins them.
const Part kYard[] = {
    {{0, -0.5f, 0}, {20, 1, 20}},    // floor
    {kWallCenter, kWallSize},        // wall
    {{6, 0.15f, -7}, {4, 0.3f, 4}},  // low step
    {{-6, 0.3f, -7}, {4, 0.6f, 4}},  // high step
    {{30, -0.5f, 0}, {6, 1, 6}},     // island
};
}  // namespace

engine::TriangleMesh yardGeometry() {
    engine::TriangleMesh out;
    for (const Part& p : kYard) appendBox(out, p.center, p.size);
    return out;
}

bool nearWall(Vec3 p, float margin) {
    return std::fabs(p.x - kWallCenter.x) < kWallSize.x / 2 + margin &&
           std::fabs(p.z - kWallCenter.z) < kWallSize.z / 2 + margin;
}

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Sums the straight pieces between neighbouring corners; an empty list or a single corner gives 0.
float pathLength(const std::vector<Vec3>& corners) {
    float d = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) d += engine::distance(corners[i - 1], corners[i]);
    return d;
}

NavWorld::NavWorld() : world(engine::WorldConfig{TESTS_NAV_CONTENT, 7}) { world.types().of<TestBox>(); }

engine::SceneObject& NavWorld::box(std::string name, Vec3 center, Vec3 size) {
    engine::SceneObject& o = world.create(std::move(name));
    o.setPosition(center);
    o.add<TestBox>().size = size;
    return o;
}

void NavWorld::buildYard() {
    int i = 0;
    for (const Part& p : kYard) box("part " + std::to_string(i++), p.center, p.size);
}

engine::NavAgent& NavWorld::agent(Vec3 at, std::string name) {
    engine::SceneObject& o = world.create(std::move(name));
    o.setPosition(at);
    return o.add<engine::NavAgent>();
}

void NavWorld::frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
}

}  // namespace navtest
