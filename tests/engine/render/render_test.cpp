#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/describe.hpp"
#include "engine/log.hpp"
#include "engine/render_settings.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Atmosphere;
using engine::render::Bitmap;
using engine::render::Light;
using engine::render::RenderSettings;

namespace {

int colourDistance(Pixel a, Pixel b) {
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += std::abs(int(a[static_cast<std::size_t>(i)]) - int(b[static_cast<std::size_t>(i)]));
    return d;
}

// The red box on the grey floor, lit by a sun from above and behind the camera.
struct BoxOnFloor : Offscreen {
    void SetUp() override {
        Offscreen::SetUp();
        if (IsSkipped()) return;
        camera();
        light();
        mesh("Floor", Primitive::Plane, {0, 0, 0}, {10, 1, 10}, {0.6f, 0.6f, 0.6f, 1});
        mesh("Box", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1});
    }
    // Just below the horizon beside the box: floor some 26 units away.
    static constexpr int kFarX = kCx + 30, kFarY = kCy + 4;
};

TEST_F(BoxOnFloor, TheBoxIsRedTheFloorGreyAndTheSkyTheClearColour) {
    Bitmap f = draw();
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    Pixel centre = f.pixel(kCx, kCy);
    EXPECT_GT(centre[0], 120) << describe(centre);
    EXPECT_LT(centre[1], 50) << describe(centre);
    EXPECT_LT(centre[2], 50) << describe(centre);

    // Grey under a white sun and a faintly blue ambient light.
    Pixel floor = f.pixel(kCx, kHeight - 3);
    EXPECT_GT(floor[0], 100) << describe(floor);
    EXPECT_LE(std::abs(floor[0] - floor[1]), 8) << describe(floor);
    EXPECT_LE(std::abs(floor[1] - floor[2]), 12) << describe(floor);
    EXPECT_GT(colourDistance(floor, byteColor(Atmosphere{}.skyColor)), 60) << describe(floor);

    EXPECT_TRUE(near(f.pixel(2, 2), byteColor(Atmosphere{}.skyColor), 1));
    EXPECT_TRUE(near(f.pixel(kWidth - 3, 2), byteColor(Atmosphere{}.skyColor), 1));
    EXPECT_EQ(renderer->stats().opaqueDrawn, 2);
}

// The shaders are written for OpenGL ES 3.0 and must draw the same there as on desktop GL.
struct BoxOnFloorGles : BoxOnFloor {
    void SetUp() override {
        gles = true;
        BoxOnFloor::SetUp();
    }
};

TEST_F(BoxOnFloorGles, DrawsTheSameFrameAsDesktopGl) {
    ASSERT_TRUE(window->gles());
    Bitmap es = draw();
    EXPECT_EQ(window->description().find("OpenGL ES"), 0u) << window->description();
    // The same scene again in a desktop context, on a fresh window.
    TearDown();
    gles = false;
    BoxOnFloor::SetUp();
    ASSERT_FALSE(window->gles());
    Bitmap core = draw();
    ASSERT_EQ(core.rgba.size(), es.rgba.size());
    int differing = 0;
    for (std::size_t i = 0; i < es.rgba.size(); ++i)
        differing += std::abs(int(es.rgba[i]) - int(core.rgba[i])) > 2 ? 1 : 0;
    EXPECT_LT(differing, static_cast<int>(es.rgba.size() / 200)) << "bytes that differ";
}

TEST_F(BoxOnFloor, FogPullsFarThingsTowardsTheFogColourMoreThanNearOnes) {
    Bitmap clear = draw();
    RenderSettings& s = RenderSettings::of(world);
    s.fog = true;
    s.fogColor = {0.1f, 0.8f, 0.2f, 1};
    s.fogDensity = 0.06f;
    Bitmap foggy = draw();
    Pixel fog = byteColor(s.fogColor);

    int farBefore = colourDistance(clear.pixel(kFarX, kFarY), fog),
        farAfter = colourDistance(foggy.pixel(kFarX, kFarY), fog);
    int nearBefore = colourDistance(clear.pixel(kCx, kCy), fog), nearAfter = colourDistance(foggy.pixel(kCx, kCy), fog);
    EXPECT_LT(farAfter, farBefore / 3) << describe(foggy.pixel(kFarX, kFarY));
    EXPECT_LT(nearAfter, nearBefore);
    EXPECT_GT(nearAfter, farAfter);                // the box, 5 units away, still shows its own colour
    EXPECT_TRUE(near(foggy.pixel(2, 2), fog, 1));  // the sky is the fog

    s.FogOff();
    EXPECT_EQ(draw().rgba, clear.rgba);
}

TEST_F(Offscreen, ColourIsLambertPlusAmbientAndUnlitIgnoresBoth) {
    struct Case {
        const char* what;
        Color ambient;
        float lightIntensity;  // 0: no light; the light shines the way the camera looks
        bool unlit;
        Pixel want;
    };
    const Case cases[] = {
        {"ambient only", {0.5f, 0.5f, 0.5f, 1}, 0, false, {102, 51, 0, 255}},
        {"dark", {0, 0, 0, 1}, 0, false, {0, 0, 0, 255}},
        {"light face on", {0, 0, 0, 1}, 0.5f, false, {102, 51, 0, 255}},
        {"light and ambient add", {0.25f, 0.25f, 0.25f, 1}, 0.5f, false, {153, 77, 0, 255}},
        {"unlit in the dark", {0, 0, 0, 1}, 0, true, {204, 102, 0, 255}},
    };
    camera();
    SceneObject& box = mesh("Box", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {0.8f, 0.4f, 0, 1});
    SceneObject& sun = light({0, 0, 0});
    RenderSettings& s = RenderSettings::of(world);
    for (const auto& c : cases) {
        s.ambientColor = c.ambient;
        sun.setActive(c.lightIntensity > 0);
        sun.get<Light>()->intensity = c.lightIntensity;
        box.get<MeshRenderer>()->unlit = c.unlit;
        EXPECT_TRUE(near(draw().pixel(kCx, kCy), c.want, 2)) << c.what;
    }
}

TEST_F(Offscreen, ScriptsChangeAmbientFogAndCookiesThroughTheWorldsRenderState) {
    // A wall lit face on by a torch-like light, the scene's own settings bright.
    camera();
    SceneObject& torch = light({0, 0, 0}, 0.5f);
    torch.setPosition({0, 1, -5});
    torch.get<Light>()->cookieSize = 3;
    mesh("Wall", Primitive::Box, {0, 1, 3}, {40, 40, 1}, {1, 1, 1, 1});
    RenderSettings& scene = RenderSettings::of(world);
    scene.ambientColor = {0.5f, 0.5f, 0.5f, 1};
    scene.fogColor = {0, 0, 1, 1};
    scene.fogDensity = 0.2f;
    EXPECT_TRUE(near(draw().pixel(10, kCy), {255, 255, 255, 255}, 2));

    auto& state = engine::RenderState::of(world);  // what the trap and the under-water light use
    state.ambientColor = {0, 0, 0, 1};
    Bitmap dark = draw();
    EXPECT_TRUE(near(dark.pixel(10, kCy), {128, 128, 128, 255}, 2));  // the light alone
    state.setCookie(torch, "torch");
    Bitmap beam = draw();
    EXPECT_GT(beam.pixel(kCx, kCy)[0], 110);
    EXPECT_EQ(beam.pixel(10, kCy)[0], 0);  // outside the beam: no light and no ambient
    state.fog = true;
    Pixel fogged = draw().pixel(kCx, kCy);
    EXPECT_GT(fogged[2], fogged[0] + 40) << describe(fogged);  // the scene's blue fog
}

TEST_F(Offscreen, EveryPrimitiveShowsItsLitFrontToTheCamera) {
    // The light shines the way the camera looks and there is no ambient: a front face is
    // bright, so a mesh drawn inside out (back faces kept) would come out black.
    camera({0, 0, -5});
    light({0, 0, 0});
    RenderSettings::of(world).ambientColor = {0, 0, 0, 1};
    const std::pair<Primitive, Vec3> cases[] = {
        {Primitive::Box, {0, 0, 0}},      {Primitive::Sphere, {0, 0, 0}},  {Primitive::Capsule, {0, 0, 0}},
        {Primitive::Cylinder, {0, 0, 0}}, {Primitive::Plane, {-90, 0, 0}},  // the plane stood up, facing the camera
    };
    for (auto [primitive, euler] : cases) {
        SceneObject& o = mesh("Thing", primitive, {0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});
        if (primitive == Primitive::Plane) o.setLocalScale({0.1f, 1, 0.1f});
        o.setEulerAngles(euler);
        Pixel p = draw().pixel(kCx, kCy);
        EXPECT_GT(p[0], 200) << engine::render::primitiveName(primitive) << ": " << describe(p);
        world.destroy(o);
        world.frame(0);
    }
}

// Meshes wholly outside the view are not sent to the GL; one reaching into it from outside
// is, and still shows its part. The camera at (0, 1, -5) looks along +z with 60 degrees.
TEST_F(Offscreen, MeshesOutsideTheViewAreCulledAndOnesReachingIntoItAreDrawn) {
    struct Case {
        const char* what;
        Primitive mesh;
        Vec3 at, scale;
        bool drawn;
    };
    const Case cases[] = {
        {"in front", Primitive::Box, {0, 1, 0}, {1, 1, 1}, true},
        {"behind the camera", Primitive::Box, {0, 1, -10}, {1, 1, 1}, false},
        {"far to the left", Primitive::Sphere, {-30, 1, 0}, {1, 1, 1}, false},
        {"above the view", Primitive::Capsule, {0, 30, 0}, {1, 1, 1}, false},
        {"past the far clip", Primitive::Box, {0, 1, 2000}, {1, 1, 1}, false},
        {"a long wall from outside into the left edge", Primitive::Box, {-12, 1, 0}, {18, 2, 1}, true},
        {"a floor under the camera", Primitive::Plane, {0, 0, -5}, {10, 1, 10}, true},
    };
    camera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = mesh(c.what, c.mesh, c.at, c.scale, {1, 1, 1, 1});
        o.get<MeshRenderer>()->unlit = true;
        Bitmap f = draw();
        EXPECT_EQ(renderer->stats().opaqueDrawn, c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->stats().culled, c.drawn ? 0 : 1);
        if (c.what == std::string("a long wall from outside into the left edge")) {
            EXPECT_TRUE(near(f.pixel(2, kCy), {255, 255, 255, 255}, 1));
        }
        world.destroy(o);
        world.frame(1.0 / 60);
        renderer->present();
    }
}

// Fog of density 0.1 leaves no colour step of a surface past 25 units (sqrt(ln 512) / 0.1):
// what lies wholly beyond is not drawn, what reaches into it is.
TEST_F(Offscreen, MeshesWhollyLostInTheFogAreCulled) {
    struct Case {
        const char* what;
        Vec3 at, scale;
        bool fog, drawn;
    };
    const Case cases[] = {
        {"near in the fog", {0, 1, 0}, {1, 1, 1}, true, true},
        {"its near side just inside the fog's reach", {0, 1, 19}, {1, 1, 1}, true, true},
        {"its near side just past the fog's reach", {0, 1, 22}, {1, 1, 1}, true, false},
        {"the same without fog", {0, 1, 22}, {1, 1, 1}, false, true},
        {"a long wall from far away back into the reach", {0, 1, 60}, {1, 1, 100}, true, true},
    };
    camera();  // at (0, 1, -5)
    engine::render::RenderSettings& look = engine::render::RenderSettings::of(world);
    look.fogDensity = 0.1f;
    look.fogColor = {0.5f, 0.5f, 0.5f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        look.fog = c.fog;
        SceneObject& o = mesh(c.what, Primitive::Box, c.at, c.scale, {1, 1, 1, 1});
        o.get<MeshRenderer>()->unlit = true;
        const Bitmap f = draw();
        EXPECT_EQ(renderer->stats().opaqueDrawn, c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->stats().culled, c.drawn ? 0 : 1);
        if (!c.fog) {
            EXPECT_TRUE(near(f.pixel(kCx, kCy), {255, 255, 255, 255}, 1));
        }
        world.destroy(o);
        world.frame(1.0 / 60);
        renderer->present();
    }
}

TEST_F(Offscreen, TranslucentZonesBlendOverWhatLiesBehindThemWhateverTheOrder) {
    camera();
    // Created first, drawn last: the zone in front, a white wall behind.
    mesh("Avoid Zone", Primitive::Box, {0, 1, 0}, {2, 2, 2}, {1, 0, 0, 0.5f}).get<MeshRenderer>()->unlit = true;
    mesh("Wall", Primitive::Box, {0, 1, 4}, {20, 20, 1}, {1, 1, 1, 1}).get<MeshRenderer>()->unlit = true;
    Bitmap f = draw();
    EXPECT_TRUE(near(f.pixel(kCx, kCy), {255, 128, 128, 255}, 2));
    EXPECT_TRUE(near(f.pixel(4, kCy), {255, 255, 255, 255}, 1));  // the wall beside the zone
    EXPECT_EQ(renderer->stats().translucentDrawn, 1);
    EXPECT_EQ(renderer->stats().opaqueDrawn, 1);

    // Standing inside the zone, the player still sees it, once, over everything.
    world.findPath("Camera")->setPosition({0, 1, 0.5f});
    f = draw();
    EXPECT_TRUE(near(f.pixel(kCx, kCy), {255, 128, 128, 255}, 2));
    EXPECT_TRUE(near(f.pixel(4, kCy), {255, 128, 128, 255}, 2));
}

TEST_F(Offscreen, AScopeNarrowsTheViewAndTheBoxFillsMoreOfIt) {
    SceneObject& cam = camera({0, 1, -10});
    mesh("Enemy", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {1, 0, 0, 1}).get<MeshRenderer>()->unlit = true;
    auto redWidth = [&] {
        Bitmap f = draw();
        int n = 0;
        for (int x = 0; x < kWidth; ++x) n += f.pixel(x, kCy)[1] < 40 ? 1 : 0;
        return n;
    };
    int wide = redWidth();
    cam.get<engine::render::Camera>()->fieldOfView = 15;
    int zoomed = redWidth();
    EXPECT_GT(wide, 2);
    // tan(30°) / tan(7.5°) ≈ 4.4 times as wide.
    EXPECT_NEAR(static_cast<double>(zoomed) / wide, 4.4, 0.6) << wide << " -> " << zoomed;
}

TEST_F(Offscreen, ALightsCookieLightsOnlyWhatItsPictureCovers) {
    camera();
    RenderSettings::of(world).ambientColor = {0, 0, 0, 1};
    SceneObject& torch = light({0, 0, 0});
    torch.setPosition({0, 1, -5});
    auto* l = torch.get<Light>();
    l->cookie = "torch";
    l->cookieSize = 3;
    mesh("Wall", Primitive::Box, {0, 1, 3}, {40, 40, 1}, {1, 1, 1, 1});
    Bitmap f = draw();
    EXPECT_GT(f.pixel(kCx, kCy)[0], 230) << describe(f.pixel(kCx, kCy));
    EXPECT_EQ(f.pixel(10, kCy)[0], 0) << describe(f.pixel(10, kCy));

    l->ClearCookie();
    EXPECT_GT(draw().pixel(10, kCy)[0], 230);
}

TEST_F(Offscreen, CustomMeshesDrawFromTheirArraysAndBadArraysAreReportedOnce) {
    camera({0, 0, -5});
    SceneObject& o = world.create("Ramp");
    auto& m = o.add<MeshRenderer>();
    m.mesh = Primitive::Custom;
    m.unlit = true;
    m.color = {0, 1, 0, 1};
    // A triangle facing the camera (counter-clockwise about -z).
    m.vertices = {-2, -2, 0, 0, 2, 0, 2, -2, 0};
    m.indices = {0, 1, 2};
    EXPECT_TRUE(near(draw().pixel(kCx, kCy), {0, 255, 0, 255}, 1));

    engine::LogCapture log(world.log());
    m.indices = {0, 1, 3};
    EXPECT_TRUE(near(draw().pixel(kCx, kCy), byteColor(Atmosphere{}.skyColor), 1));
    draw();
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_NE(lines[0].message.find("'Ramp'"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("index 2 is 3"), std::string::npos) << lines[0].message;
    EXPECT_EQ(renderer->stats().skipped, 1);

    m.indices = {0, 1, 2};  // mended: drawn again
    EXPECT_TRUE(near(draw().pixel(kCx, kCy), {0, 255, 0, 255}, 1));
}

TEST_F(Offscreen, UnknownTexturesDrawUntexturedAndAreReportedOnce) {
    camera();
    auto& m = *mesh("Crate", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {1, 1, 1, 1}).get<MeshRenderer>();
    m.unlit = true;
    engine::LogCapture log(world.log());
    m.texture = "no such picture";
    EXPECT_TRUE(near(draw().pixel(kCx, kCy), {255, 255, 255, 255}, 1));
    draw();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("texture 'no such picture'"), std::string::npos);

    m.texture = "checker";  // a built-in: grey squares, never white
    Pixel p = draw().pixel(kCx, kCy);
    EXPECT_LT(p[0], 230) << describe(p);
    EXPECT_EQ(log.lines().size(), 1u);
}

struct ShotDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ss-render-shot-" + std::to_string(::getpid()));
    ShotDir() { std::filesystem::create_directories(path); }
    ~ShotDir() { std::filesystem::remove_all(path); }
};

TEST_F(BoxOnFloor, AScreenshotIsThePngOfTheFrameJustDrawn) {
    ShotDir dir;
    EXPECT_THROW(renderer->screenshot(dir.path / "early.png"), engine::render::RenderError);  // nothing drawn yet
    Bitmap drawn = draw();
    renderer->screenshot(dir.path / "shot.png");
    Bitmap saved = engine::render::readPng(dir.path / "shot.png");
    EXPECT_EQ(saved.width, kWidth);
    EXPECT_EQ(saved.height, kHeight);
    EXPECT_EQ(saved.rgba, drawn.rgba);
    renderer->present();  // shown: the back buffer is gone
    EXPECT_THROW(renderer->screenshot(dir.path / "late.png"), engine::render::RenderError);
    EXPECT_THROW(renderer->screenshot(dir.path / "no" / "dir" / "x.png"), engine::render::RenderError);
}

TEST_F(BoxOnFloor, ScreenshotsSavedInAFolderGetNamesOfTheirOwn) {
    ShotDir dir;
    draw();
    auto first = renderer->saveScreenshotIn(dir.path / "screenshots");
    draw();
    auto second = renderer->saveScreenshotIn(dir.path / "screenshots");
    EXPECT_NE(first, second);
    for (const auto& file : {first, second}) {
        EXPECT_EQ(file.parent_path(), dir.path / "screenshots");
        EXPECT_TRUE(file.filename().string().starts_with("silent-siege-")) << file;
        EXPECT_EQ(engine::render::readPng(file).width, kWidth) << file;
    }
}

// Counts its GUI steps, as an on-screen readout would.
class GuiCounter : public engine::Script {
    ENGINE_KIND(GuiCounter)
public:
    int passes = 0;

protected:
    void onGui() override { ++passes; }
};
ENGINE_DEFINE_KIND(GuiCounter)
void GuiCounter::describe(engine::TypeBuilder<GuiCounter>&) {}

TEST_F(Offscreen, TheGuiPassRunsEachFrameAndTheOverlayDrawsOnTop) {
    camera();
    mesh("Box", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {1, 0, 0, 1});
    auto& counter = world.create("Readout").add<GuiCounter>();
    bool textDrawn = false;
    renderer->drawOverlay = [&](engine::render::Overlay& o) {
        EXPECT_EQ(o.screenWidth(), kWidth);
        o.fill({0, 0, 40, 20}, {0, 0, 1, 1});
        o.image({kWidth - 40.0f, 0, 40, 20}, "white", {0, 1, 0, 1}, 0.5f);  // a bar half full
        engine::render::TextStyle style;
        style.size = 24;
        style.color = {1, 1, 0, 1};
        textDrawn = o.text({0, kHeight - 40.0f, kWidth, 40}, "MMMM", style);
    };
    Bitmap f = draw();
    EXPECT_EQ(counter.passes, 1);
    EXPECT_TRUE(near(f.pixel(5, 5), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(f.pixel(kWidth - 35, 5), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(near(f.pixel(kWidth - 5, 5), byteColor(Atmosphere{}.skyColor), 1));  // past the fill
    ASSERT_TRUE(textDrawn);
    int yellow = 0;
    for (int y = kHeight - 40; y < kHeight; ++y)
        for (int x = 0; x < 80; ++x) {
            Pixel p = f.pixel(x, y);
            yellow += p[0] > 200 && p[1] > 200 && p[2] < 60 ? 1 : 0;
        }
    EXPECT_GT(yellow, 40);
    draw();
    EXPECT_EQ(counter.passes, 2);
}

}  // namespace

namespace {

// The 2D layer sends quads sharing a texture in one draw, yet each still lies over the ones
// drawn before it, across a text in between too.
TEST_F(Offscreen, OverlayQuadsSharingATextureGoInOneDrawInTheirOrder) {
    renderer->drawOverlay = [&](engine::render::Overlay& o) {
        o.fill({0, 0, 80, kHeight}, {1, 0, 0, 1});
        o.fill({40, 0, 120, kHeight}, {0, 1, 0, 1});  // over the red's right half
        o.image({100, 0, 60, 20}, "white", {1, 1, 1, 1});
        engine::render::TextStyle style;
        style.size = 24;
        ASSERT_TRUE(o.text({0, 0, kWidth, 40}, "MM", style));
        o.fill({60, 60, 40, 40}, {0, 0, 1, 1});  // after the text: over the green and the red
    };
    Bitmap f = draw();
    EXPECT_TRUE(near(f.pixel(20, 100), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(near(f.pixel(50, 110), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(near(f.pixel(140, 10), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(near(f.pixel(65, 80), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(f.pixel(95, 80), {0, 0, 255, 255}, 1));
    // No camera, so no scene: red and green in one draw, then the named texture (a surface
    // texture of its own), the text and the last quad.
    EXPECT_EQ(renderer->stats().drawCalls, 4);
}

}  // namespace
