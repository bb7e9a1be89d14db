// Cost of the physics world: one fixed step with a crowd of falling boxes, and a burst
// of ray casts against static level geometry.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/world.hpp"

namespace {

using engine::Vec3;
using namespace engine::physics;

constexpr double kStep = engine::Time::kFixedStep;

// A grid of boxes above a floor, a little apart so they tumble as they land.
std::vector<Vec3> dropPositions(int count) {
    std::vector<Vec3> out;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<float>(i % side) * 1.5f - side * 0.75f, 2.0f + static_cast<float>(i % 7) * 0.3f,
                       static_cast<float>(i / side) * 1.5f - side * 0.75f});
    return out;
}

// Each iteration is one frame of exactly one fixed step. Every 100 steps the boxes are
// lifted back up, so the step is always measured with bodies moving and landing, not
// asleep.
void BM_FixedStepDynamicBoxes(benchmark::State& state) {
    engine::World world;
    PhysicsWorld::of(world);
    auto& floor = world.create("floor").add<BoxCollider>();
    floor.setSize({200, 1, 200});
    floor.object().setPosition({0, -0.5f, 0});
    const auto drops = dropPositions(static_cast<int>(state.range(0)));
    std::vector<RigidBody*> bodies;
    for (std::size_t i = 0; i < drops.size(); ++i) {
        auto& o = world.create("box" + std::to_string(i));
        o.setPosition(drops[i]);
        o.setRotation(engine::Quat::euler(static_cast<float>(i % 13) * 7, static_cast<float>(i % 5) * 11, 0));
        o.add<BoxCollider>();
        bodies.push_back(&o.add<RigidBody>());
    }
    auto reset = [&] {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->object().setPosition(drops[i]);
            bodies[i]->setVelocity({});
            bodies[i]->setAngularVelocity({});
        }
    };
    int sinceReset = 0;
    for (auto _ : state) {
        if (++sinceReset == 100) {
            state.PauseTiming();
            reset();
            sinceReset = 0;
            state.ResumeTiming();
        }
        world.frame(kStep);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FixedStepDynamicBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 1,000 rays per iteration through a level of 1,000 static boxes of assorted sizes.
void BM_ThousandRaycasts(benchmark::State& state) {
    engine::World world;
    PhysicsWorld& physics = PhysicsWorld::of(world);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> across(-50, 50), up(0, 10), size(0.5f, 4);
    for (int i = 0; i < 1000; ++i) {
        auto& b = world.create("wall" + std::to_string(i)).add<BoxCollider>();
        b.setSize({size(rng), size(rng), size(rng)});
        b.object().setPosition({across(rng), up(rng), across(rng)});
        b.object().setLayer(i % 4 == 0 ? 13 : 0);
    }
    struct Ray {
        Vec3 origin, direction;
    };
    std::vector<Ray> rays;
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{across(rng), up(rng), across(rng)}, Vec3{unit(rng), unit(rng) * 0.2f, unit(rng)}});
    world.frame(kStep);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays)
            if (physics.raycast(r.origin, r.direction, 100, layerBit(0) | layerBit(13))) ++hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_ThousandRaycasts)->Unit(benchmark::kMicrosecond);

}  // namespace
