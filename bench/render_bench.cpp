// Frames per second of a level-sized scene: 300 boxes (a tenth of them translucent, as
// avoid-zones are), a floor, a sun and a HUD-free camera, at 1280×720 offscreen. On
// Mesa's software renderer this is the worst case the desktop build meets.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/particles.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/render/window.hpp"
#include "engine/world.hpp"

namespace {

using namespace engine::render;

void buildYard(engine::World& world, int boxes) {
    auto& cam = world.create("Camera");
    cam.setTag("MainCamera");
    cam.setPosition({0, 6, -14});
    cam.setEulerAngles({20, 0, 0});
    cam.add<Camera>();
    world.create("Sun").add<Light>();
    world.findPath("Sun")->setEulerAngles({50, 30, 0});
    RenderSettings::of(world).fog = true;
    auto& floor = world.create("Floor");
    floor.setLocalScale({6, 1, 6});
    auto& f = floor.add<MeshRenderer>();
    f.mesh = Primitive::Plane;
    f.texture = "concrete";
    f.textureScale = 8;
    for (int i = 0; i < boxes; ++i) {
        auto& o = world.create("Box " + std::to_string(i));
        o.setPosition({static_cast<float>(i % 20) * 1.5f - 14, 0.5f + static_cast<float>(i % 3),
                       static_cast<float>(i / 20) * 1.5f});
        o.setEulerAngles({0, static_cast<float>(i * 7 % 90), 0});
        auto& m = o.add<MeshRenderer>();
        m.color = {0.3f + 0.07f * static_cast<float>(i % 10), 0.4f, 0.5f, i % 10 == 0 ? 0.4f : 1.0f};
        if (i % 4 == 0) m.texture = "crate";
    }
}

void BM_RenderFrame300Boxes1280x720(benchmark::State& state) {
    engine::World world;
    registerRenderKinds(world.types());
    WindowOptions o;
    o.offscreen = true;
    std::unique_ptr<Window> window;
    try {
        window = Window::open(o);
    } catch (const DisplayError& e) {
        state.SkipWithError(e.what());
        return;
    }
    auto renderer = std::make_unique<Renderer>(world, *window);
    buildYard(world, 300);
    for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);  // textures and shaders made before timing
    renderer->finish();
    for (auto _ : state) {
        renderer->present();
        world.frame(1.0 / 60);
        renderer->finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn"] = renderer->stats().opaqueDrawn + renderer->stats().translucentDrawn;
    state.counters["draws"] = renderer->stats().drawCalls;
    world.clear();
    renderer.reset();
}
BENCHMARK(BM_RenderFrame300Boxes1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the particles at their cap: a blast a frame over the yard, impacts and shots
// between, so the array is always full and the oldest give way.
void keepFull(Particles& ps, int frame) {
    const float x = static_cast<float>(frame % 9) * 3 - 12, z = static_cast<float>(frame % 7) * 2;
    ps.burst(Burst::Explosion, {x, 0.5f, z}, {0, 1, 0});
    ps.burst(Burst::Dust, {-x, 1, z}, {0, 0, -1});
    ps.burst(Burst::Sparks, {x, 1.5f, -z}, {0, 0, -1});
    ps.tracer({0, 5, -13}, {x, 1, z});
    while (ps.live().size() < ps.capacity()) ps.burst(Burst::Explosion, {-x, 0.5f, -z}, {0, 1, 0});
}

// The same yard with every particle the budget allows in view.
void BM_RenderFrame300BoxesParticlesAtCap1280x720(benchmark::State& state) {
    engine::World world;
    registerRenderKinds(world.types());
    WindowOptions o;
    o.offscreen = true;
    std::unique_ptr<Window> window;
    try {
        window = Window::open(o);
    } catch (const DisplayError& e) {
        state.SkipWithError(e.what());
        return;
    }
    auto renderer = std::make_unique<Renderer>(world, *window);
    buildYard(world, 300);
    Particles& ps = Particles::of(world);
    int frame = 0;
    for (int i = 0; i < 3; ++i) keepFull(ps, frame++), world.frame(1.0 / 60);
    renderer->finish();
    for (auto _ : state) {
        keepFull(ps, frame++);
        renderer->present();
        world.frame(1.0 / 60);
        renderer->finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["particles"] = renderer->stats().particlesDrawn;
    state.counters["draws"] = renderer->stats().drawCalls;
    world.clear();
    renderer.reset();
}
BENCHMARK(BM_RenderFrame300BoxesParticlesAtCap1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

// The simulation alone, as a headless frame pays it: a full array stepped once.
void BM_ParticlesStepAtCap(benchmark::State& state) {
    engine::World world;
    Particles& ps = Particles::of(world);
    world.frame(1.0 / 60);  // the step every animate() below advances by
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        keepFull(ps, frame++);
        state.ResumeTiming();
        ps.animate();
    }
    state.counters["particles"] = static_cast<double>(ps.live().size());
}
// A fixed count: refilling a full array between steps costs far more than the step itself.
BENCHMARK(BM_ParticlesStepAtCap)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
