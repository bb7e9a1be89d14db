// The scene's sun, its graded sky and blob shadows: what the renderer draws for them, and
// that scenes written before them look as they did.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/scene_kinds.hpp"
#include "engine/world.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Atmosphere;
using engine::render::Bitmap;
using engine::render::BlobShadow;
using engine::render::RenderSettings;

namespace {

int brightness(Pixel p) { return p[0] + p[1] + p[2]; }

TEST(SceneSun, ElevationAndAzimuthGiveTheDirectionTheLightTravels) {
    struct Case {
        float elevation, azimuth;
        Vec3 want;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {90, 0, {0, -1, 0}},    // overhead: straight down
        {0, 0, {0, 0, -1}},     // on the horizon at +z: travels towards -z
        {0, 90, {-1, 0, 0}},    // at +x
        {45, 180, {0, -h, h}},  // half way up at -z
        {30, -90, {std::cos(0.5236f), -0.5f, 0}},
    };
    for (const Case& c : cases) {
        Atmosphere a;
        a.sunElevation = c.elevation;
        a.sunAzimuth = c.azimuth;
        Vec3 d = a.sunDirection();
        EXPECT_NEAR(d.x, c.want.x, 1e-4f) << c.elevation << " " << c.azimuth;
        EXPECT_NEAR(d.y, c.want.y, 1e-4f) << c.elevation << " " << c.azimuth;
        EXPECT_NEAR(d.z, c.want.z, 1e-4f) << c.elevation << " " << c.azimuth;
    }
}

TEST(SceneSun, ScenesSetTheNewFieldsAndOldScenesKeepNoSunAndAFlatSky) {
    engine::World world{engine::WorldConfig{TESTS_RENDER_CONTENT, 1}};
    engine::render::registerRenderKinds(world.types());
    world.loadScene("Look");
    world.frame(1.0 / 60);
    Atmosphere old = engine::render::atmosphereOf(world);
    EXPECT_FALSE(old.hasSun());
    EXPECT_FALSE(old.skyGraded());

    world.loadScene("Sunny");
    world.frame(1.0 / 60);
    Atmosphere a = engine::render::atmosphereOf(world);
    EXPECT_TRUE(a.hasSun());
    EXPECT_TRUE(a.skyGraded());
    EXPECT_EQ(a.skyHorizonColor, (Color{0.9f, 0.8f, 0.6f, 1}));
    EXPECT_EQ(a.sunColor, (Color{1, 0.9f, 0.7f, 1}));
    EXPECT_FLOAT_EQ(a.sunIntensity, 0.8f);
    EXPECT_FLOAT_EQ(a.sunElevation, 20);
    EXPECT_FLOAT_EQ(a.sunAzimuth, 240);
    auto* blob = world.findPath("Soldier")->get<BlobShadow>();
    ASSERT_NE(blob, nullptr);
    EXPECT_FLOAT_EQ(blob->radius, 0.6f);
    EXPECT_FLOAT_EQ(blob->opacity, 0.4f);
}

TEST_F(Offscreen, TheScenesSunAddsLambertLightFromWhereItStands) {
    struct Case {
        const char* what;
        Color sun;
        float intensity, elevation, azimuth;
        Pixel want;
    };
    // The box's face towards the camera looks along -z; the camera stands at -z.
    const Case cases[] = {
        {"no sun: ambient only", {0, 0, 0, 1}, 1, 0, 180, {102, 51, 0, 255}},
        {"behind the camera, face on", {0.5f, 0.5f, 0.5f, 1}, 1, 0, 180, {204, 102, 0, 255}},
        {"intensity scales it", {1, 1, 1, 1}, 0.5f, 0, 180, {204, 102, 0, 255}},
        {"60 degrees up: half as much", {0.5f, 0.5f, 0.5f, 1}, 1, 60, 180, {153, 77, 0, 255}},
        {"beyond the box: its far side is lit", {1, 1, 1, 1}, 1, 0, 0, {102, 51, 0, 255}},
        {"intensity 0 is no sun", {1, 1, 1, 1}, 0, 0, 180, {102, 51, 0, 255}},
    };
    camera();
    mesh("Box", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {0.8f, 0.4f, 0, 1});
    RenderSettings& s = RenderSettings::of(world);
    s.ambientColor = {0.5f, 0.5f, 0.5f, 1};
    for (const Case& c : cases) {
        s.sunColor = c.sun;
        s.sunIntensity = c.intensity;
        s.sunElevation = c.elevation;
        s.sunAzimuth = c.azimuth;
        EXPECT_TRUE(near(draw().pixel(kCx, kCy), c.want, 2)) << c.what;
    }
}

TEST_F(Offscreen, TheSkyGradesFromTheHorizonUpOnlyWhenAHorizonColourIsGiven) {
    camera({0, 1, 0}, {0, 0, 0}, 60);  // level: the horizon across the middle
    RenderSettings& s = RenderSettings::of(world);
    s.skyColor = {0.1f, 0.3f, 0.9f, 1};
    Bitmap flat = draw();
    for (int y : {1, kCy - 10, kCy, kHeight - 2})
        EXPECT_TRUE(near(flat.pixel(kCx, y), byteColor(s.skyColor), 1)) << "row " << y;

    s.skyHorizonColor = {0.9f, 0.7f, 0.5f, 1};
    Bitmap graded = draw();
    Pixel horizon = byteColor(s.skyHorizonColor);
    EXPECT_TRUE(near(graded.pixel(kCx, kCy + 1), horizon, 6)) << describe(graded.pixel(kCx, kCy + 1));
    EXPECT_TRUE(near(graded.pixel(kCx, kHeight - 2), horizon, 1)) << "below the horizon";
    // Upwards it turns towards the sky's colour, more the higher it looks.
    int b0 = graded.pixel(kCx, kCy - 8)[2], b1 = graded.pixel(kCx, kCy - 30)[2], b2 = graded.pixel(kCx, 1)[2];
    EXPECT_LT(horizon[2], b0);
    EXPECT_LT(b0, b1);
    EXPECT_LT(b1, b2);
    // Fog keeps a graded sky: the designer matches the fog to the horizon.
    s.fog = true;
    EXPECT_EQ(draw().rgba, graded.rgba);
}

TEST_F(Offscreen, ABlobShadowDarkensTheGroundUnderItsObjectOnly) {
    camera({0, 6, -0.01f}, {89, 0, 0}, 60);  // looking down at the floor
    light({90, 0, 0});
    mesh("Floor", Primitive::Plane, {0, 0, 0}, {4, 1, 4}, {0.7f, 0.7f, 0.7f, 1});
    Bitmap bare = draw();
    SceneObject& soldier = world.create("Soldier");
    BlobShadow& blob = soldier.add<BlobShadow>();
    blob.radius = 1;
    blob.opacity = 0.6f;

    struct Case {
        const char* what;
        float radius, opacity;
        bool active;
        bool darker;
    };
    const Case cases[] = {
        {"a shadow", 1, 0.6f, true, true},
        {"no opacity", 1, 0, true, false},
        {"no radius", 0, 0.6f, true, false},
        {"object inactive", 1, 0.6f, false, false},
    };
    const int offX = kCx + 30;  // nearly 2 units off: outside the disc
    for (const Case& c : cases) {
        blob.radius = c.radius;
        blob.opacity = c.opacity;
        soldier.setActive(c.active);
        Bitmap f = draw();
        if (c.darker) {
            EXPECT_LT(brightness(f.pixel(kCx, kCy)), brightness(bare.pixel(kCx, kCy)) * 3 / 4) << c.what;
            // Soft: half way to the rim it is lighter than at the middle.
            EXPECT_GT(brightness(f.pixel(kCx + 5, kCy)), brightness(f.pixel(kCx, kCy))) << c.what;
        } else {
            EXPECT_TRUE(near(f.pixel(kCx, kCy), bare.pixel(kCx, kCy), 1)) << c.what;
        }
        EXPECT_TRUE(near(f.pixel(offX, kCy), bare.pixel(offX, kCy), 1)) << c.what << ": away from it";
    }
}

}  // namespace
