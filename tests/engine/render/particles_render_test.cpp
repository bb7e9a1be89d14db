// Particles as the renderer draws them: soft discs that add light or cover like smoke,
// streaks along their axis, hidden by what stands in front of them.

#include <gtest/gtest.h>

#include "engine/render/particles.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Bitmap;
using engine::render::Burst;
using engine::render::Particle;
using engine::render::Particles;

namespace {

int brightness(Pixel p) { return p[0] + p[1] + p[2]; }

// A dark unlit wall 5 m ahead of the camera, a box to hide things behind.
struct ParticleScene : Offscreen {
    void SetUp() override {
        Offscreen::SetUp();
        if (IsSkipped()) return;
        camera({0, 1, -5});
        mesh("Wall", Primitive::Box, {0, 1, 1}, {20, 20, 0.2f}, {0.1f, 0.1f, 0.1f, 1}).get<MeshRenderer>()->unlit =
            true;
    }
    // Still, for a second: the frame draws it as placed.
    static Particle still(Vec3 at, float size, Color c, bool additive) {
        Particle p;
        p.position = at;
        p.life = 1;
        p.size0 = p.size1 = size;
        p.color0 = p.color1 = c;
        p.additive = additive;
        return p;
    }
};

TEST_F(ParticleScene, LightAddsAsASoftDiscAndMatterCoversWithoutLightingUp) {
    const Bitmap before = draw();
    Particles& ps = Particles::of(world);
    ps.emit(still({-0.8f, 1, 0}, 1.2f, {1, 0.6f, 0.2f, 1}, true));     // a fireball, left
    ps.emit(still({0.8f, 1, 0}, 1.2f, {0.6f, 0.6f, 0.6f, 1}, false));  // a puff of smoke, right
    const Bitmap f = draw();
    EXPECT_EQ(renderer->stats().particlesDrawn, 2);
    // Each disc is brightest at its middle and fades to nothing by its rim.
    // 0.8 m at 5 m: 17 px on a view 60° high and 160 px wide (3.85 m either side).
    const int fireX = kCx - 17, smokeX = kCx + 17;
    const int fireMid = brightness(f.pixel(fireX, kCy)), fireRim = brightness(f.pixel(fireX, kCy + 11));
    EXPECT_GT(fireMid, brightness(before.pixel(fireX, kCy)) + 300) << describe(f.pixel(fireX, kCy));
    EXPECT_GT(fireMid, fireRim + 100) << describe(f.pixel(fireX, kCy + 11));
    // Light adds to the wall: red above green above blue, as the fire's colour.
    Pixel mid = f.pixel(fireX, kCy);
    EXPECT_GT(mid[0], mid[1]);
    EXPECT_GT(mid[1], mid[2]);
    // Smoke mixes towards its own grey, no brighter than it.
    Pixel smoke = f.pixel(smokeX, kCy);
    EXPECT_GT(brightness(smoke), brightness(before.pixel(smokeX, kCy)) + 150) << describe(smoke);
    EXPECT_LE(smoke[0], 160) << describe(smoke);
    // Between them, the wall as it was.
    EXPECT_TRUE(near(f.pixel(kCx, kCy), before.pixel(kCx, kCy), 2));
    EXPECT_TRUE(near(f.pixel(2, 2), before.pixel(2, 2), 2));
}

TEST_F(ParticleScene, WhatStandsInFrontHidesThemAndTheyNeverHideWhatIsBehind) {
    mesh("Crate", Primitive::Box, {0, 1, -2}, {1, 1, 1}, {0.2f, 0.4f, 0.9f, 1}).get<MeshRenderer>()->unlit = true;
    const Bitmap before = draw();
    Particles& ps = Particles::of(world);
    ps.emit(still({0, 1, 0}, 0.8f, {1, 1, 1, 1}, true));  // behind the crate
    const Bitmap behind = draw();
    EXPECT_TRUE(near(behind.pixel(kCx, kCy), before.pixel(kCx, kCy), 2)) << describe(behind.pixel(kCx, kCy));
    // In front of the crate it shows, and the crate is still drawn round it.
    ps.clear();
    ps.emit(still({0, 1, -3.5f}, 0.3f, {1, 1, 1, 1}, true));
    const Bitmap front = draw();
    EXPECT_GT(brightness(front.pixel(kCx, kCy)), brightness(before.pixel(kCx, kCy)) + 200);
    EXPECT_TRUE(near(front.pixel(kCx + 12, kCy), before.pixel(kCx + 12, kCy), 2));
}

TEST_F(ParticleScene, AStreakIsDrawnAlongItsAxisFromItsTailToItsHead) {
    const Bitmap before = draw();
    Particle p = still({1.5f, 1, 0}, 0.12f, {1, 0.9f, 0.6f, 1}, true);
    p.axis = {1, 0, 0};
    p.length = 3;  // from x = -1.5 to 1.5, level with the eye
    p.round = false;
    Particles::of(world).emit(p);
    const Bitmap f = draw();
    int lit = 0;
    for (int x = 0; x < kWidth; ++x) lit += brightness(f.pixel(x, kCy)) > brightness(before.pixel(x, kCy)) + 200;
    EXPECT_NEAR(lit, 62, 4) << "3 m of the 7.7 m the view spans at 5 m";
    EXPECT_TRUE(near(f.pixel(kCx, kCy - 10), before.pixel(kCx, kCy - 10), 2)) << "and thin";
}

TEST_F(ParticleScene, LightAndMatterGoInOneDrawEachWhateverTheirNumber) {
    draw();
    const int alone = renderer->stats().drawCalls;
    Particles& ps = Particles::of(world);
    for (int i = 0; i < 300; ++i) {
        ps.emit(still({i * 0.01f - 1.5f, 1, 0}, 0.1f, {1, 1, 1, 0.5f}, i % 2 == 0));
    }
    draw();
    EXPECT_EQ(renderer->stats().drawCalls, alone + 2);
    EXPECT_EQ(renderer->stats().particlesDrawn, 300);
}

}  // namespace

TEST_F(ParticleScene, ATracerFromBesideTheEyeReadsAsALineTowardsItsMark) {
    const Bitmap before = draw();
    // From low right of the eye, as a held gun's muzzle is, to the wall ahead.
    Particles::of(world).tracer({0.15f, 0.85f, -4.5f}, {0, 1, 0.9f});
    const Bitmap f = draw();
    int lit = 0, rightLow = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool on = brightness(f.pixel(x, y)) > brightness(before.pixel(x, y)) + 150;
            lit += on;
            rightLow += on && x > kCx && y > kCy;
        }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(rightLow, lit) << "between the muzzle and the middle of the view";
}

TEST_F(ParticleScene, EveryBurstIsSeenAFewFramesAfterItAt7Metres) {
    camera({0, 1, -7});
    const Bitmap before = draw();
    for (Burst kind : {Burst::Dust, Burst::Sparks, Burst::Blood, Burst::Explosion}) {
        Particles& ps = Particles::of(world);
        ps.clear();
        ps.burst(kind, {0, 1, 0.85f}, {0, 0, -1});
        for (int i = 0; i < 5; ++i) draw();
        const Bitmap f = draw();
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) changed += !near(f.pixel(x, y), before.pixel(x, y), 40);
        EXPECT_GT(changed, 6) << static_cast<int>(kind);
    }
}
