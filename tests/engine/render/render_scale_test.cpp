// The scene drawn below the window's size and stretched over it: the frame keeps the
// window's size and its scene's layout, the 2D layer stays pixel-sharp on top, and going
// back to full size leaves no trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Atmosphere;
using engine::render::Bitmap;
using engine::render::Renderer;

namespace {

const Color kBoxColour{0.9f, 0.1f, 0.1f, 1};

// An unlit box in the middle of the sky, in a desktop or an ES 3.0 context.
struct ScaledScene : Offscreen, ::testing::WithParamInterface<bool> {
    void SetUp() override {
        gles = GetParam();
        Offscreen::SetUp();
        if (IsSkipped()) return;
        camera();
        mesh("Box", Primitive::Box, {0, 1, 0}, {2, 2, 2}, kBoxColour).get<MeshRenderer>()->unlit = true;
    }

    // Pixels of the middle row that are neither the sky nor the box: a stretched scene's
    // edges blend the two, a full-size one's are hard.
    static int blendedInMiddleRow(const Bitmap& f) {
        int blended = 0;
        for (int x = 0; x < kWidth; ++x) {
            Pixel p = f.pixel(x, kCy);
            blended += !near(p, byteColor(Atmosphere{}.skyColor), 8) && !near(p, byteColor(kBoxColour), 8) ? 1 : 0;
        }
        return blended;
    }
    static int firstBoxColumn(const Bitmap& f) {
        for (int x = 0; x < kWidth; ++x)
            if (near(f.pixel(x, kCy), byteColor(kBoxColour), 8)) return x;
        return -1;
    }
};

TEST_P(ScaledScene, TheStretchedSceneKeepsTheWindowsSizeAndLayoutWithSofterEdges) {
    const Bitmap full = draw();
    ASSERT_EQ(blendedInMiddleRow(full), 0);
    const int edge = firstBoxColumn(full);
    ASSERT_GT(edge, 10);

    renderer->setRenderScale(0.25f);
    renderer->drawOverlay = [](engine::render::Overlay& o) { o.fill({11, 0, 1, kHeight}, {1, 1, 1, 1}); };
    const Bitmap scaled = draw();
    ASSERT_EQ(scaled.width, kWidth);
    ASSERT_EQ(scaled.height, kHeight);
    EXPECT_TRUE(near(scaled.pixel(kCx, kCy), byteColor(kBoxColour), 2));
    EXPECT_TRUE(near(scaled.pixel(2, 2), byteColor(Atmosphere{}.skyColor), 2));
    EXPECT_TRUE(near(scaled.pixel(kWidth - 3, kHeight - 3), byteColor(Atmosphere{}.skyColor), 2));
    // A quarter of the pixels each way, blended over four: both edges of the box go soft.
    EXPECT_GE(blendedInMiddleRow(scaled), 4);
    EXPECT_NEAR(firstBoxColumn(scaled), edge, 4);
    // The 2D layer goes on at full size after the stretch: one column exactly, its neighbours untouched.
    for (int y : {0, kCy, kHeight - 1}) {
        EXPECT_TRUE(near(scaled.pixel(11, y), {255, 255, 255, 255}, 0)) << y;
        EXPECT_TRUE(near(scaled.pixel(10, y), byteColor(Atmosphere{}.skyColor), 2)) << y;
        EXPECT_TRUE(near(scaled.pixel(12, y), byteColor(Atmosphere{}.skyColor), 2)) << y;
    }

    // What a screenshot saves is the window-sized frame.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ss-render-scale-" + std::to_string(getpid()) + ".png");
    renderer->screenshot(file);
    const Bitmap saved = engine::render::readPng(file);
    std::filesystem::remove(file);
    EXPECT_EQ(saved.width, kWidth);
    EXPECT_EQ(saved.rgba, scaled.rgba);

    // Back at full size the frame is the first one again: no target, viewport or binding left behind.
    renderer->drawOverlay = nullptr;
    renderer->setRenderScale(1);
    EXPECT_EQ(draw().rgba, full.rgba);
}

INSTANTIATE_TEST_SUITE_P(DesktopAndEs, ScaledScene, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Es3" : "Desktop"; });

TEST_F(Offscreen, TheRenderScaleStaysWithinItsRangeAndSetsTheScenesPixels) {
    struct Case {
        float asked, scale;
        int width, height;
    };
    const Case cases[] = {
        {1, 1, kWidth, kHeight},
        {0.5f, 0.5f, 80, 60},
        {0.7f, 0.7f, 112, 84},
        {0.25f, 0.25f, 40, 30},
        {0.1f, Renderer::kMinRenderScale, 40, 30},
        {-3, Renderer::kMinRenderScale, 40, 30},
        {2, 1, kWidth, kHeight},
        {std::numeric_limits<float>::quiet_NaN(), 1, kWidth, kHeight},
        {std::numeric_limits<float>::infinity(), 1, kWidth, kHeight},
    };
    for (const Case& c : cases) {
        renderer->setRenderScale(0.3f);  // each case starts from a scale it must change
        renderer->setRenderScale(c.asked);
        EXPECT_EQ(renderer->renderScale(), c.scale) << c.asked;
        EXPECT_EQ(renderer->sceneWidth(), c.width) << c.asked;
        EXPECT_EQ(renderer->sceneHeight(), c.height) << c.asked;
    }
}

}  // namespace
