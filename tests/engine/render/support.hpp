#pragma once
// An offscreen window and renderer over a fresh world, and helpers that build the small
// scenes the render tests look at.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/render/renderer.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/render/window.hpp"
#include "engine/world.hpp"

namespace rendertest {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;
using engine::render::MeshRenderer;
using engine::render::Primitive;
using Pixel = std::array<std::uint8_t, 4>;

// Opens a small offscreen window, or skips the test when no GL context can be made at all.
struct Offscreen : ::testing::Test {
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    engine::World world{engine::WorldConfig{TESTS_RENDER_CONTENT, 1}};
    std::unique_ptr<engine::render::Window> window;
    std::unique_ptr<engine::render::Renderer> renderer;

    void SetUp() override;
    void TearDown() override;
    // Before SetUp: ask for an OpenGL ES 3.0 context, as phones have.
    bool gles = false;

    // One frame; the result is what it drew.
    engine::render::Bitmap draw();

    SceneObject& camera(Vec3 at = {0, 1, -5}, Vec3 euler = {0, 0, 0}, float fov = 60);
    SceneObject& light(Vec3 euler = {50, 30, 0}, float intensity = 1);
    SceneObject& mesh(std::string name, Primitive p, Vec3 at, Vec3 scale, Color color);
};

// The middle of the offscreen frame, in pixels.
constexpr int kCx = Offscreen::kWidth / 2, kCy = Offscreen::kHeight / 2;

// A colour as the frame's bytes hold it.
Pixel byteColor(Color c);

// Each channel within `tolerance` of the wanted value.
::testing::AssertionResult near(Pixel got, Pixel want, int tolerance = 6);
std::string describe(Pixel p);

}  // namespace rendertest
