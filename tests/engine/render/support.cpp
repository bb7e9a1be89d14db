/*
 * Sets up and tears down the offscreen world, window and renderer that the render tests share, and
 * fills the world with small scenes. SetUp() must succeed before draw() can be used, since draw()
 * goes through the renderer made there. The scene builders return references to objects the world
 * owns, so a test can adjust them between frames until the world is cleared.
 */
#include "tests/engine/render/support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rendertest {

void Offscreen::SetUp() {
    engine::render::registerRenderKinds(world.types());
    engine::render::WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.offscreen = true;
    o.gles = gles;
    try {
        window = engine::render::Window::open(o);
    } catch (const engine::render::DisplayError& e) {
        // The skip returns from SetUp() with window and renderer still null, so a derived fixture
        // has to check IsSkipped() before it touches either.
        GTEST_SKIP() << "no GL context can be made here: " << e.what();
    }
    renderer = std::make_unique<engine::render::Renderer>(world, *window);
}

void Offscreen::TearDown() {
    // Objects go first, then the renderer, which was built on *window, and the window last. Both
    // pointers may be null after a skip.
    world.clear();
    renderer.reset();
    window.reset();
}

engine::render::Bitmap Offscreen::draw() {
    // Presenting comes first, not last, so the new frame is still in the back buffer when draw()
    // returns and a screenshot can be taken of it.
    renderer->present();
    world.frame(1.0 / 60.0);
    return renderer->readPixels();
}

SceneObject& Offscreen::camera(Vec3 at, Vec3 euler, float fov) {
    SceneObject& o = world.create("Camera");
    o.setTag("MainCamera");
    o.setPosition(at);
    o.setEulerAngles(euler);
    o.add<engine::render::Camera>().fieldOfView = fov;
    return o;
}

SceneObject& Offscreen::light(Vec3 euler, float intensity) {
    SceneObject& o = world.create("Sun");
    o.setEulerAngles(euler);
    o.add<engine::render::Light>().intensity = intensity;
    return o;
}

SceneObject& Offscreen::mesh(std::string name, Primitive p, Vec3 at, Vec3 scale, Color color) {
    SceneObject& o = world.create(std::move(name));
    o.setPosition(at);
    o.setLocalScale(scale);
    auto& m = o.add<MeshRenderer>();
    m.mesh = p;
    m.color = color;
    return o;
}

Pixel byteColor(Color c) {
    // Out-of-range channels are clamped before rounding: 0.5 gives 127.5 and so 128, while 1.2
    // gives 255. The alpha of c is ignored.
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(c.r), b(c.g), b(c.b), 255};
}

std::string describe(Pixel p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

::testing::AssertionResult near(Pixel got, Pixel want, int tolerance) {
    // Alpha is compared too, and the first channel out of tolerance ends the check.
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(got[static_cast<std::size_t>(i)]) - int(want[static_cast<std::size_t>(i)])) > tolerance)
            return ::testing::AssertionFailure()
                   << describe(got) << " is not within " << tolerance << " of " << describe(want);
    return ::testing::AssertionSuccess();
}

}  // namespace rendertest
