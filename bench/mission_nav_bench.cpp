// The missions' own navigation meshes: "Game Play" as shipped, with mission N's root
// switched on as its controller does at the start (the other missions' roots stay off),
// and the mesh built from its static colliders. Its own file: the grid-mesh bench
// compiles nav_bench.cpp without the game.

#include <benchmark/benchmark.h>

#include <string>

#include "app/register_kinds.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/world.hpp"

namespace {

// Arg: the mission's number.
void BM_NavMeshBuildMission(benchmark::State& state) {
    engine::World world(engine::WorldConfig{SS_CONTENT_DIR});
    app::registerKinds(world.types());
    engine::NavigationSystem nav(world);
    world.loadScene("Game Play");
    world.frame(1.0 / 60);
    const std::string path = "Levels/Level " + std::to_string(state.range(0));
    engine::SceneObject* root = world.findPath(path);
    if (!root) {
        state.SkipWithError((path + " is not in \"Game Play\"").c_str());
        return;
    }
    root->setActive(true);
    for (auto _ : state) {
        nav.rebuild();
        if (nav.mesh().polygonCount() == 0) state.SkipWithError("no mesh built");
    }
    state.counters["polygons"] = nav.mesh().polygonCount();
    state.counters["tiles"] = nav.mesh().tileCount();
    world.clear();
}
// A few builds each: twenty layouts at a tenth of a second or more a build.
BENCHMARK(BM_NavMeshBuildMission)->DenseRange(1, 20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
