// Frame cost of the runtime's core paths. Each benchmark runs at 1,000 and 10,000
// items so the report shows whether cost grows linearly.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/describe.hpp"
#include "engine/scene_file.hpp"
#include "engine/world.hpp"

namespace {

class Ticker : public engine::Script {
    ENGINE_KIND(Ticker)
public:
    float angle = 0;
    int pings = 0;
    void Ping() { ++pings; }
    engine::Routine wait(double s) {
        for (;;) co_await engine::seconds(s);
    }

protected:
    // The same step as bench/peer/ticker.gd's _process, for the comparison beside the peer.
    void onFrame() override { angle += time().dt() * 90.0f; }
};

// Holds a delayed call and has no per-frame step, like a timer that only waits.
class Pinger : public engine::Script {
    ENGINE_KIND(Pinger)
public:
    int pings = 0;
    void Ping() { ++pings; }
};

}  // namespace

ENGINE_DEFINE_KIND(Ticker)
void Ticker::describe(engine::TypeBuilder<Ticker>& t) {
    t.field("angle", &Ticker::angle).field("pings", &Ticker::pings).operation("Ping", &Ticker::Ping);
}

ENGINE_DEFINE_KIND(Pinger)
void Pinger::describe(engine::TypeBuilder<Pinger>& t) {
    t.field("pings", &Pinger::pings).operation("Ping", &Pinger::Ping);
}

namespace {

constexpr double kStep = 1.0 / 60;

void BM_FramePerFrameScripts(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < state.range(0); ++i) world.create("t" + std::to_string(i)).add<Ticker>();
    world.frame(kStep);
    for (auto _ : state) world.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FramePerFrameScripts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FramePendingDelayedCalls(benchmark::State& state) {
    engine::World world;
    // One call per object, far in the future, on a script with no per-frame step: the frame
    // pays only for their waiting.
    for (int i = 0; i < state.range(0); ++i)
        world.create("c" + std::to_string(i)).add<Pinger>().callLater("Ping", 1e6 + i);
    world.frame(kStep);
    for (auto _ : state) world.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FramePendingDelayedCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWaitingRoutines(benchmark::State& state) {
    engine::World world;
    auto& owner = world.create("owner").add<Ticker>();
    for (int i = 0; i < state.range(0); ++i) owner.startRoutine(owner.wait(1e6));
    world.frame(kStep);
    for (auto _ : state) world.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWaitingRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Routines that wake every frame: the scheduler's busy path.
void BM_FrameResumingRoutines(benchmark::State& state) {
    engine::World world;
    auto& owner = world.create("owner").add<Ticker>();
    for (int i = 0; i < state.range(0); ++i) owner.startRoutine(owner.wait(0));
    world.frame(kStep);
    for (auto _ : state) world.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameResumingRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Creating N root objects, each with a script, then destroying them all in one frame:
// the teardown must stay linear in N.
void BM_DestroyRoots(benchmark::State& state) {
    engine::World world;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<engine::SceneObject*> roots;
        for (int i = 0; i < state.range(0); ++i) roots.push_back(&world.create("r" + std::to_string(i)));
        for (auto* r : roots) r->add<Pinger>();
        world.frame(kStep);
        state.ResumeTiming();
        for (auto* r : roots) world.destroy(*r);
        world.frame(kStep);
        if (world.liveObjectCount() != 0) state.SkipWithError("objects left");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DestroyRoots)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The same, as a scene replaced by an empty one: the scene load's teardown.
void BM_ReplaceSceneRoots(benchmark::State& state) {
    engine::World world;
    const engine::SceneSpec empty;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i) world.create("r" + std::to_string(i)).add<Pinger>();
        world.frame(kStep);
        state.ResumeTiming();
        world.replaceScene(empty);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceSceneRoots)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

std::filesystem::path writeScene(int objects) {
    auto dir = std::filesystem::temp_directory_path() / ("ss-bench-" + std::to_string(objects));
    std::filesystem::create_directories(dir / "scenes");
    nlohmann::json roots = nlohmann::json::array();
    for (int i = 0; i < objects / 10; ++i) {
        nlohmann::json group = {{"name", "Group " + std::to_string(i)}, {"children", nlohmann::json::array()}};
        for (int k = 0; k < 9; ++k)
            group["children"].push_back({{"name", "Item " + std::to_string(k)},
                                         {"position", {k, 0, i}},
                                         {"components", {{{"kind", "Ticker"}, {"fields", {{"angle", k * 10}}}}}}});
        roots.push_back(group);
    }
    std::ofstream(dir / "scenes" / "Big.json") << nlohmann::json{{"objects", roots}}.dump();
    return dir;
}

void BM_LoadSceneFile(benchmark::State& state) {
    auto dir = writeScene(static_cast<int>(state.range(0)));
    engine::World world(engine::WorldConfig{dir, 1});
    world.types().of<Ticker>();
    for (auto _ : state) {
        world.loadScene("Big");
        world.frame(kStep);
        if (world.sceneName() != "Big") state.SkipWithError("scene did not load");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadSceneFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same scene parsed once: only building it, replacing the previous copy, and a frame.
void BM_BuildParsedScene(benchmark::State& state) {
    auto dir = writeScene(static_cast<int>(state.range(0)));
    engine::World world(engine::WorldConfig{dir, 1});
    world.types().of<Ticker>();
    const engine::SceneSpec parsed = engine::SceneFiles(dir, world.types()).loadScene("Big");
    for (auto _ : state) {
        world.replaceScene(parsed);
        world.frame(kStep);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildParsedScene)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
