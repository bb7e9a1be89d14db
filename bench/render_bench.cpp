// Frames per second of a level-sized scene: 300 boxes (a tenth of them translucent, as
// avoid-zones are), a floor, a sun and a HUD-free camera, at 1280×720 offscreen. On
// Mesa's software renderer this is the worst case the desktop build meets.

#include <benchmark/benchmark.h>

#include <memory>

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

}  // namespace
