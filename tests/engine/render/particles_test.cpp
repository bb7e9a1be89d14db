// The particle simulation, without a window: recipes that end, a budget that holds,
// numbers of its own, scaled time, cases that land, tracers that arrive.

#include <gtest/gtest.h>

#include <string>

#include "engine/render/particles.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/world.hpp"

using namespace engine::render;
using engine::Vec3;

namespace {

struct Sim : ::testing::Test {
    engine::World world{engine::WorldConfig{TESTS_RENDER_CONTENT, 7}};
    void SetUp() override { registerRenderKinds(world.types()); }
    // Advances the world in fixed steps of 1/60 s. The small slack keeps rounding in the summed
    // time from adding a frame, so run(0.1) makes 6 steps, and a time that is no whole number of
    // frames is rounded up.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) world.frame(1.0 / 60);
    }
};

TEST_F(Sim, EveryBurstShowsAndIsGoneWithinItsTime) {
    struct Case {
        Burst kind;
        const char* name;
        double gone;  // seconds by which the last of it has died
    };
    const Case cases[] = {{Burst::MuzzleFlash, "muzzle flash", 0.1},
                          {Burst::MuzzleSmoke, "muzzle smoke", 0.85},
                          {Burst::Sparks, "sparks", 0.75},
                          {Burst::Dust, "dust", 0.95},
                          {Burst::Blood, "blood", 0.55},
                          {Burst::Explosion, "explosion", 2.45}};
    for (const Case& c : cases) {
        Particles& ps = Particles::of(world);
        // All cases share the world's one particle set, so leftovers of the last burst would spoil
        // the counts.
        ps.clear();
        ps.burst(c.kind, {0, 1, 0}, {0, 0, -1});
        EXPECT_GT(ps.live().size(), 0u) << c.name;
        for (const Particle& p : ps.live()) {
            EXPECT_GT(p.life, 0) << c.name;
            EXPECT_GT(p.size0, 0) << c.name;
        }
        // Checked at half time and again just after the end, so a burst that vanishes at once
        // fails as surely as one that lingers. The extra 0.05 s is three frames of slack.
        run(c.gone * 0.5);
        EXPECT_GT(ps.live().size(), 0u) << c.name << " lasts a while";
        run(c.gone * 0.5 + 0.05);
        EXPECT_EQ(ps.live().size(), 0u) << c.name << " is gone";
    }
}

TEST_F(Sim, TheSameBurstsGiveTheSameParticlesAndLeaveTheWorldsNumbersAlone) {
    auto play = [](engine::World& w) {
        Particles& ps = Particles::of(w);
        ps.burst(Burst::Explosion, {1, 0, 2}, {0, 1, 0});
        ps.burst(Burst::Sparks, {0, 1, 0}, {1, 0, 0}, 2);
        ps.shell({0, 1.5f, 0}, {1, 1, 0}, 0);
        for (int i = 0; i < 20; ++i) w.frame(1.0 / 60);
        // Returns a copy, so the result stays as it was whatever the particle set does later.
        return std::vector<Particle>(ps.live().begin(), ps.live().end());
    };
    engine::World other{engine::WorldConfig{TESTS_RENDER_CONTENT, 7}};
    std::vector<Particle> a = play(world), b = play(other);
    ASSERT_EQ(a.size(), b.size());
    // Two empty lists would also be equal and the loop below would prove nothing.
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared without tolerance: the same calls in worlds made from the same configuration
        // must repeat exactly.
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].velocity, b[i].velocity) << i;
    }
    // Effects draw nothing from the game's generator: its next number is a fresh world's.
    engine::World fresh{engine::WorldConfig{TESTS_RENDER_CONTENT, 7}};
    EXPECT_EQ(world.random().next(), fresh.random().next());
}

TEST_F(Sim, AFullArrayGivesTheOnesNearestTheirEndToTheNewest) {
    // A separate set with room for only 4 particles, so that the fifth already has to displace
    // one.
    Particles ps(world, 4);
    auto one = [&](float life) {
        Particle p;
        p.life = life;
        ps.emit(p);
    };
    for (float life : {1.0f, 0.2f, 1.0f, 0.5f}) one(life);
    run(0.1);  // the 0.2 s one is half way, the 0.5 s one a fifth
    // What counts is the share of life used up: 50% for the 0.2 s one, 20% for the 0.5 s one and
    // 10% for those of 1 s. The first newcomer takes the 0.2 s slot and the second the 0.5 s slot,
    // not that of the newcomer before it, which has used none.
    one(3);
    one(3);
    ASSERT_EQ(ps.live().size(), 4u);
    EXPECT_EQ(ps.stats().displaced, 2);
    EXPECT_EQ(ps.stats().peak, 4u);
    std::vector<float> lives;
    for (const Particle& p : ps.live()) lives.push_back(p.life);
    // Sorted because which slot a newcomer lands in is not part of the rule. The values are whole
    // lifetimes as emitted, not time left, so the old ones still read exactly 1.
    std::sort(lives.begin(), lives.end());
    EXPECT_EQ(lives, (std::vector<float>{1, 1, 3, 3}));
}

TEST_F(Sim, PausedTheyHoldStillAndANewSceneStartsWithNone) {
    Particles& ps = Particles::of(world);
    ps.burst(Burst::Dust, {0, 1, 0}, {0, 1, 0});
    run(0.1);
    const std::vector<Particle> before(ps.live().begin(), ps.live().end());
    // At scale 0 the world still runs its 60 frames, but the particles must neither move nor age.
    world.time().setScale(0);
    run(1);
    ASSERT_EQ(ps.live().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ps.live()[i].position, before[i].position);
    world.time().setScale(1);
    world.loadScene("Look");
    // A single frame is far too short for dust to die by itself, as it outlasts half of its 0.95 s
    // in the burst test, so an empty set here comes from the scene change.
    run(1.0 / 60);
    EXPECT_EQ(ps.live().size(), 0u);
}

TEST_F(Sim, ACaseFallsBouncesAndLiesOnTheFloorItWasThrownOver) {
    Particles& ps = Particles::of(world);
    // The last argument is the height of the floor, which is where the case must come to rest.
    ps.shell({0, 1.4f, 0}, {1.6f, 1.3f, 0}, 0.25f);
    // Both start beyond the heights expected, so the first frame overwrites them.
    float lowest = 10, highest = 0;
    // 72 frames are 1.2 s, long enough to settle yet short of the case's end. The size is asserted
    // every time because live()[0] is read right after it.
    for (int i = 0; i < 72; ++i) {
        world.frame(1.0 / 60);
        ASSERT_EQ(ps.live().size(), 1u) << "frame " << i;
        lowest = std::min(lowest, ps.live()[0].position.y);
        highest = std::max(highest, ps.live()[0].position.y);
    }
    EXPECT_GT(highest, 1.4f) << "thrown up out of the port";
    EXPECT_FLOAT_EQ(lowest, 0.25f) << "and never through the floor";
    const Particle& p = ps.live()[0];
    EXPECT_FLOAT_EQ(p.position.y, 0.25f);
    EXPECT_EQ(p.velocity, Vec3{}) << "at rest after a bounce or two";
    EXPECT_GT(p.position.x, 0.3f);
    // Another 27 frames bring the total to 1.65 s, by which time the resting case has been
    // removed.
    run(0.45);
    EXPECT_EQ(ps.live().size(), 0u);
}

TEST_F(Sim, ATracerArrivesAsItDiesAndAShotAtArmsLengthHasNone) {
    Particles& ps = Particles::of(world);
    ps.tracer({0, 1, 0}, {0, 1, 35}, 350);  // 0.1 s of flight
    ASSERT_EQ(ps.live().size(), 1u);
    // Five of the six frames of flight put the head at 35 * 5 / 6, about 29.17, and the streak may
    // be at most 0.6 of the path, 21 units. The sixth frame completes the 0.1 s and removes it.
    run(1.0 / 60 * 5);
    ASSERT_EQ(ps.live().size(), 1u);
    EXPECT_NEAR(ps.live()[0].position.z, 35.0 * 5 / 6, 0.01);
    EXPECT_LE(ps.live()[0].length, 35 * 0.6f);
    run(1.0 / 60);
    EXPECT_EQ(ps.live().size(), 0u);
    ps.tracer({0, 1, 0}, {0, 1, 0.3f});
    EXPECT_EQ(ps.live().size(), 0u);
    // The short shot emits no particle but is still counted, so the statistic counts calls, not
    // streaks drawn.
    EXPECT_EQ(ps.stats().tracers, 2);
}

}  // namespace
