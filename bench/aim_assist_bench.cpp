// Aim assist's search for the enemy under the crosshair, with 50 enemies in view: what a
// thumb's look pays each frame while it moves (the 4 degree slow-down cone) and what the
// scope pays once as it comes up (the 12 degree pull cone). "Spread" places the crowd over
// a 60 degree view with walls hiding some; "lined up" puts every enemy inside the slow-down
// cone from far to near, so each one is a better candidate than the last and needs its own
// line of sight; "hidden" puts that line behind a wall, so every one of them is cast at and
// none is seen: the most rays a search can cast.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/world.hpp"
#include "fps/aim_assist.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

struct Crowd {
    engine::World world{engine::WorldConfig{".", 5}};
    SceneObject* player = nullptr;
    Vec3 eye{0, 1.6f, 0};

    Crowd(int enemies, bool linedUp, bool hidden = false) {
        fps::registerKinds(world.types());
        box({0, -0.5f, 0}, {400, 1, 400});
        // Walls across part of the view: some enemies stand behind them.
        for (int i = 0; i < 6; ++i) box({-30.0f + 12.0f * i, 1.5f, 25.0f + 6.0f * (i % 3)}, {4, 3, 0.5f});
        if (hidden) box({0, 2, 8}, {20, 4, 0.5f});
        player = &world.create("Player");
        player->setLayer(fps::kLayerPlayer);
        auto& capsule = player->add<physics::CapsuleCollider>();
        capsule.setHeight(1.8f);
        capsule.setCenter({0, 0.9f, 0});
        player->add<physics::RigidBody>().setKinematic(true);
        for (int n = 0; n < enemies; ++n) {
            const float share = (static_cast<float>(n) + 0.5f) / static_cast<float>(enemies);
            // Degrees off the line of sight (+z) and metres out.
            const float angle = linedUp ? 3.5f * (2 * share - 1) : 30 * std::sin(7.0f * static_cast<float>(n));
            const float distance = linedUp ? 110 - 100 * share : 10 + 90 * share;
            const float a = engine::radians(angle);
            SceneObject& e = world.create("Enemy " + std::to_string(n));
            e.setLayer(fps::kLayerEnemy);
            e.setPosition({distance * std::sin(a), 0, distance * std::cos(a)});
            auto& body = e.add<physics::CapsuleCollider>();
            body.setHeight(1.8f);
            body.setCenter({0, 0.9f, 0});
            e.add<physics::RigidBody>().setKinematic(true);
            e.add<fps::EnemyBodyReceiver>();
        }
        world.frame(1.0 / 60);
    }
    ~Crowd() { world.clear(); }

    void box(Vec3 at, Vec3 size) {
        SceneObject& o = world.create("Box");
        o.setPosition(at);
        o.add<physics::BoxCollider>().setSize(size);
    }
};

void search(benchmark::State& state, bool linedUp, float cone, bool hidden = false) {
    Crowd crowd(static_cast<int>(state.range(0)), linedUp, hidden);
    int found = 0;
    for (auto _ : state) {
        auto t =
            fps::visibleEnemyNearSight(crowd.world, crowd.eye, {0, 0, 1}, cone, fps::AimAssist::kRange, crowd.player);
        found += t.has_value();
        benchmark::DoNotOptimize(t);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

void BM_AimAssistSlowDownSpread(benchmark::State& s) { search(s, false, fps::AimAssist::kSlowCone); }
void BM_AimAssistPullSpread(benchmark::State& s) { search(s, false, fps::AimAssist::kPullCone); }
void BM_AimAssistSlowDownLinedUp(benchmark::State& s) { search(s, true, fps::AimAssist::kSlowCone); }
void BM_AimAssistSlowDownHidden(benchmark::State& s) { search(s, true, fps::AimAssist::kSlowCone, true); }
BENCHMARK(BM_AimAssistSlowDownSpread)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimAssistPullSpread)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimAssistSlowDownLinedUp)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimAssistSlowDownHidden)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
