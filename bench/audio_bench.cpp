// The audio system's share of a frame on the game's thread: 32 voices playing at once,
// each on an object that moves every frame, and a listener that turns, so every voice is
// placed anew each frame. Through the silent backend (headless runs) and OpenAL Soft's
// null device (the whole OpenAL path, without a sound card).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/world.hpp"
#if __has_include("engine/audio/openal_backend.hpp") && defined(SS_BENCH_OPENAL)
#include "engine/audio/openal_backend.hpp"
#endif

namespace {

const char* kClips[] = {"shot_rifle", "shot_pistol", "step_concrete", "step_metal",   "guard_alert",
                        "siren",      "bomb_tick",   "lift",          "impact_metal", "reload"};

void mix32(benchmark::State& state, bool openal) {
    engine::WorldConfig config;
    config.contentDir = SS_CONTENT_DIR;
    engine::World world(config);
    std::unique_ptr<engine::audio::AudioBackend> backend;
#ifdef SS_BENCH_OPENAL
    if (openal) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        backend = engine::audio::OpenAlBackend::open(config.contentDir / "sounds");
        if (!backend) {
            state.SkipWithError("no OpenAL null device");
            return;
        }
    }
#else
    if (openal) {
        state.SkipWithError("built without OpenAL");
        return;
    }
#endif
    engine::audio::AudioSystem audio(world, std::move(backend));
    auto& camera = world.create("Camera");
    camera.setTag("MainCamera");
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < 32; ++i) {
        auto& o = world.create("Voice " + std::to_string(i));
        auto& s = o.add<engine::audio::AudioSource>();
        s.clip = kClips[i % 10];
        s.loop = true;  // they keep playing however long the benchmark runs
        s.Play();
        objects.push_back(&o);
    }
    audio.update();
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        camera.setRotation(engine::Quat::euler(0, t * 30, 0));
        for (std::size_t i = 0; i < objects.size(); ++i)
            objects[i]->setPosition({10 * std::sin(t + i), 0, 10 * std::cos(t + i)});
        audio.update();
    }
    state.counters["audible"] = static_cast<double>(audio.audibleCount());
    world.clear();
}

// A burst: thirty shots started in one frame at a guard's position, then the frame's mix;
// the caps keep four of them on the device.
void BM_AudioBurstOf30Shots(benchmark::State& state) {
    engine::WorldConfig config;
    config.contentDir = SS_CONTENT_DIR;
    engine::World world(config);
    engine::audio::AudioSystem audio(world);
    for (auto _ : state) {
        std::vector<engine::audio::VoiceId> ids;
        for (int i = 0; i < 30; ++i) ids.push_back(audio.playAt("shot_rifle", {5, 1, 10}));
        audio.update();
        state.PauseTiming();
        for (auto id : ids) audio.stop(id);
        state.ResumeTiming();
    }
    world.clear();
}
BENCHMARK(BM_AudioBurstOf30Shots)->Unit(benchmark::kMicrosecond);

void BM_AudioMix32VoicesSilent(benchmark::State& state) { mix32(state, false); }
void BM_AudioMix32VoicesOpenAl(benchmark::State& state) { mix32(state, true); }
BENCHMARK(BM_AudioMix32VoicesSilent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioMix32VoicesOpenAl)->Unit(benchmark::kMicrosecond);

}  // namespace
