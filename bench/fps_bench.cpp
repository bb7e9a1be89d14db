// The shooter framework: one frame of an arena where every enemy hunts a moving player
// (AI looks, navigation, physics and scripts), with 10, 100 and 1,000 enemies; and one where
// 1,000 guards keep watch with their full senses (looks within the frame's budget, the
// awareness meter, bodies, shouts) while the player walks among them, some spotting him.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/nav/nav_agent.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/physics/character_motor.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/world.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"
#include "fps/player_controller.hpp"
#include "fps/senses.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

constexpr double kFrame = 1.0 / 60.0;
// Enough frames for a stable figure, too few for the crowd to reach the player: every
// measured frame is a frame of the chase.
constexpr int kFrames = 300;

struct Arena {
    engine::World world{engine::WorldConfig{".", 3}};
    engine::NavigationSystem nav{world};
    SceneObject* player = nullptr;

    // Hunting: every enemy chases the player from a ring 50 to 95 m out. Watching: guards
    // at their posts on a ring 3 to 95 m out, facing the middle, none told to hunt, under a
    // site whose tuning sets how long a clear view takes to raise the alarm.
    explicit Arena(int enemies, bool watching = false, float reactionTime = 1) {
        SceneObject* site = nullptr;
        if (watching) {
            site = &world.create("Site");
            site->add<fps::StealthTuning>().reactionTime = reactionTime;
        }
        fps::registerKinds(world.types());
        box({0, -0.5f, 0}, {240, 1, 240});
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                box({-105.0f + 30.0f * i, 1.5f, -105.0f + 30.0f * j},
                    (i + j) % 2 ? Vec3{8, 3, 0.6f} : Vec3{0.6f, 3, 8});

        player = &world.create("Player");
        player->setTag(fps::kTagPlayer);
        player->setLayer(fps::kLayerPlayer);
        auto& capsule = player->add<physics::CapsuleCollider>();
        capsule.setHeight(1.8f);
        capsule.setCenter({0, 0.9f, 0});
        player->add<physics::RigidBody>().setKinematic(true);
        player->add<physics::CharacterMotor>().collisionMask = static_cast<int>(~physics::layerBit(fps::kLayerPlayer));
        SceneObject& eye = world.create("Eye", player);
        eye.setLocalPosition({0, 1.6f, 0});
        auto& pc = player->add<fps::PlayerController>();
        pc.eye = eye.ref();
        pc.hitPoints = 1e9f;  // the crowd must not end the chase

        for (int n = 0; n < enemies; ++n) {
            // Spread evenly over a ring 50 to 95 m out (a sunflower pattern), apart from
            // each other as a mission places them.
            const float angle = 2.39996f * static_cast<float>(n);
            const float share = (static_cast<float>(n) + 0.5f) / static_cast<float>(enemies);
            const float inner = watching ? 3.0f : 50.0f;
            const float radius = std::sqrt(inner * inner + (95.0f * 95.0f - inner * inner) * share);
            SceneObject& e = world.create("Enemy " + std::to_string(n), site);
            e.setLayer(fps::kLayerEnemy);
            e.setPosition({radius * std::cos(angle), 0, radius * std::sin(angle)});
            auto& body = e.add<physics::CapsuleCollider>();
            body.setHeight(1.4f);
            body.setCenter({0, 0.7f, 0});
            e.add<physics::RigidBody>().setKinematic(true);
            e.add<engine::NavAgent>();
            e.add<fps::EnemyBodyReceiver>();
            if (watching)
                e.setRotation(
                    engine::Quat::euler(0, engine::degrees(std::atan2(-std::cos(angle), -std::sin(angle))), 0));
            auto& ai = e.add<fps::EnemyAI>();
            ai.huntPlayer = !watching;
            ai.shootingRange = 3;
            e.add<fps::EnemyAttack>();
            SceneObject& head = world.create("Head", &e);
            head.setLayer(fps::kLayerEnemy);
            head.setLocalPosition({0, 1.6f, 0});
            head.add<physics::SphereCollider>().setRadius(0.2f);
            head.add<fps::EnemyHitZone>().multiplier = 4;
        }
        // The mesh is built and every first path searched before timing starts; watching, only
        // until every guard has had his first look, so the alarm and its spread are timed.
        for (int i = 0; i < (watching ? 13 : 30); ++i) frame();
    }
    ~Arena() { world.clear(); }

    void box(Vec3 at, Vec3 size) {
        SceneObject& o = world.create("Box");
        o.setPosition(at);
        o.add<physics::BoxCollider>().setSize(size);
    }

    double t = 0;
    void frame() {
        // The player circles, so paths keep being brought up to date.
        t += kFrame;
        player->setPosition(
            {6.0f * static_cast<float>(std::cos(t * 0.4)), 0, 6.0f * static_cast<float>(std::sin(t * 0.4))});
        world.frame(kFrame);
    }
};

void BM_ArenaFrameWithHuntingEnemies(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state) arena.frame();
    int hunting = 0;
    for (auto* ai : fps::findEnemyAIs(arena.world)) hunting += ai->current() == fps::EnemyState::Hunt;
    state.counters["hunting"] = hunting;
    state.counters["searches"] = static_cast<double>(arena.nav.searchesRun());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArenaFrameWithHuntingEnemies)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

// Second argument 0: the guards are slow to react (an hour's clear view), so every frame is
// one of watching: looks with their rays, meters filling, suspicious guards walking to look.
// 1: a mission's reaction, so those who see the player alert and their shouts spread the
// hunt over the crowd.
void BM_ArenaFrameWithWatchingGuards(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)), true, state.range(1) ? 1.0f : 3600.0f);
    fps::Senses& senses = fps::Senses::of(arena.world);
    const std::int64_t looksBefore = senses.looksTaken();
    // The mean hides a frame where the whole crowd reacts at once; the worst one is kept too.
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        arena.frame();
        worst = std::max(worst,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst ms"] = worst;
    int hunting = 0, suspicious = 0;
    for (auto* ai : fps::findEnemyAIs(arena.world)) {
        hunting += ai->current() == fps::EnemyState::Hunt;
        suspicious += ai->current() == fps::EnemyState::Suspicious;
    }
    state.counters["hunting"] = hunting;
    state.counters["suspicious"] = suspicious;
    state.counters["looks/frame"] =
        static_cast<double>(senses.looksTaken() - looksBefore) / static_cast<double>(state.iterations());
    state.counters["deferred"] = static_cast<double>(senses.looksDeferred());
    state.counters["shouts deferred"] = static_cast<double>(senses.shoutsDeferred());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArenaFrameWithWatchingGuards)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
