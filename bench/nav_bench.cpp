// Navigation: building a mission-sized level's mesh, and frames with a crowd of agents
// hunting one moving target.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/describe.hpp"
#include "engine/geometry.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/world.hpp"

namespace {

using engine::Vec3;

// Each face gets four vertices of its own, so a box adds 24 vertices and 36 indices. The bits
// worth 1, 2 and 4 in a corner number pick the positive side in x, y and z: corner 5 of a unit box
// at the origin is (0.5, -0.5, 0.5). Corners are ordered so that the cross product of a triangle's
// edges points out of the box.
void appendBox(engine::TriangleMesh& out, Vec3 c, Vec3 s) {
    static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        // Taken before the face's vertices go in, so boxes can be appended to a mesh that already
        // holds some.
        int base = static_cast<int>(out.vertices.size());
        for (int i : f)
            out.vertices.push_back(
                c + Vec3{(i & 1 ? 0.5f : -0.5f) * s.x, (i & 2 ? 0.5f : -0.5f) * s.y, (i & 4 ? 0.5f : -0.5f) * s.z});
        for (int i : {0, 1, 2, 0, 2, 3}) out.indices.push_back(base + i);
    }
}

// 100 x 100 m: a floor, walls in a 6 x 6 grid with gaps between them, crates, and a raised
// deck with a ramp up to it.
engine::TriangleMesh level() {
    engine::TriangleMesh out;
    appendBox(out, {0, -0.5f, 0}, {100, 1, 100});
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            float x = -40.0f + 16.0f * static_cast<float>(i), z = -40.0f + 16.0f * static_cast<float>(j);
            // Odd i + j gives a wall along x and even one along z, so grid neighbours stand at
            // right angles.
            appendBox(out, {x, 1.5f, z}, (i + j) % 2 ? Vec3{8, 3, 0.6f} : Vec3{0.6f, 3, 8});
            appendBox(out, {x + 5, 0.5f, z + 5}, {1.2f, 1, 1.2f});
        }
    appendBox(out, {40, 1, 40}, {12, 2, 12});
    engine::TriangleMesh ramp;
    appendBox(ramp, {0, 0, 0}, {4, 0.2f, 8});
    const float a = 0.25f;  // about 14 degrees
    // Tilts the ramp about x, then moves it. The far edge of its upper face (y 0.1, z 4) lands
    // near y 2.09, z 33.85, beside the deck, whose top is at y 2 and edge at z 34; the near edge
    // ends about 0.11 above the floor.
    for (Vec3& v : ramp.vertices)
        v = Vec3{v.x + 40, v.y * std::cos(a) + v.z * std::sin(a) + 1, -v.y * std::sin(a) + v.z * std::cos(a) + 30};
    // Must come before the vertex insert below, while the size still counts only the earlier
    // boxes.
    for (int& i : ramp.indices) i += static_cast<int>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), ramp.vertices.begin(), ramp.vertices.end());
    out.indices.insert(out.indices.end(), ramp.indices.begin(), ramp.indices.end());
    return out;
}

class BenchLevel : public engine::Script, public engine::StaticGeometry {
    ENGINE_KIND(BenchLevel)
public:
    engine::TriangleMesh mesh = level();
    bool isStaticGeometry() const override { return true; }
    // The mesh's coordinates are passed on as world coordinates; the object's transform plays no
    // part.
    void appendWorldTriangles(engine::TriangleMesh& out) const override {
        int base = static_cast<int>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        for (int i : mesh.indices) out.indices.push_back(base + i);
    }
};

}  // namespace

ENGINE_DEFINE_KIND(BenchLevel)
void BenchLevel::describe(engine::TypeBuilder<BenchLevel>&) {}

namespace {

void BM_NavMeshBuildLevel100m(benchmark::State& state) {
    engine::TriangleMesh geometry = level();
    engine::NavMesh mesh;
    for (auto _ : state) {
        if (!mesh.build(geometry)) state.SkipWithError(mesh.error().c_str());
        benchmark::DoNotOptimize(mesh.polygonCount());
    }
    state.counters["polygons"] = mesh.polygonCount();
    state.counters["tiles"] = mesh.tileCount();
}
BENCHMARK(BM_NavMeshBuildLevel100m)->Unit(benchmark::kMillisecond);

void BM_NavPathAcrossLevel(benchmark::State& state) {
    engine::NavMesh mesh;
    mesh.build(level());
    for (auto _ : state) benchmark::DoNotOptimize(mesh.plan({-45, 0, -45}, {45, 0, 20}));
}
BENCHMARK(BM_NavPathAcrossLevel)->Unit(benchmark::kMicrosecond);

// Every agent is told the target's position every frame, as hunting enemies are; the
// target runs a circle at 5 m/s.
void BM_NavFrameAgentsHunting(benchmark::State& state) {
    engine::World world;
    engine::NavigationSystem nav(world);
    world.create("Level").add<BenchLevel>();
    std::vector<engine::NavAgent*> agents;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto& o = world.create("enemy");
        // Fills rows of 40 along x, 2.3 m apart: agent 41 starts at (-43.7, 0, -43.7). Positions
        // repeat from agent 1600 on, above the largest count run here.
        o.setPosition({-46.0f + static_cast<float>(i % 40) * 2.3f, 0, -46.0f + static_cast<float>(i / 40 % 40) * 2.3f});
        agents.push_back(&o.add<engine::NavAgent>());
    }
    constexpr double kStep = 1.0 / 60;
    double t = 0;
    auto frame = [&] {
        t += kStep;
        // A radius of 20 m at a quarter radian per second gives the 5 m/s; t carries on from the
        // warm-up into the timed frames.
        Vec3 target{20 * static_cast<float>(std::cos(t / 4)), 0, 20 * static_cast<float>(std::sin(t / 4))};
        for (auto* a : agents) a->setDestination(target);
        world.frame(kStep);
    };
    for (int i = 0; i < 120; ++i) frame();  // past the first burst of searches
    // Baseline that keeps the warm-up's searches out of the per-frame average.
    const std::uint64_t searches = nav.searchesRun();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["searches/frame"] =
        static_cast<double>(nav.searchesRun() - searches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NavFrameAgentsHunting)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
