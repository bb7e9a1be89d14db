#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Canvas;
using engine::ui::RectLayout;
using engine::ui::ScaleMode;

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;
};

TEST(RectLayoutWithin, AnchorsPivotPositionAndSizeDelta) {
    const Rect parent{10, 20, 400, 200};
    const LayoutCase cases[] = {
        {"centred by default", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {160, 70, 100, 100}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {15, 5}, {50, 30}, {25, 25, 50, 30}},
        {"bottom-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 20}, {365, 195, 40, 20}},
        {"stretched with a margin", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}, {20, 25, 380, 190}},
        {"stretched wider than the parent, pivot left",
         {0, 0},
         {1, 0},
         {0, 0},
         {-30, 0},
         {100, 40},
         {-20, 20, 500, 40}},
        {"pivot moves with the size", {.5f, 0}, {.5f, 0}, {0, 1}, {0, 50}, {60, 40}, {210, 30, 60, 40}},
    };
    engine::World w;
    auto& layout = w.create("Box").add<RectLayout>();
    for (const LayoutCase& c : cases) {
        layout.anchorMin = c.anchorMin;
        layout.anchorMax = c.anchorMax;
        layout.pivot = c.pivot;
        layout.anchoredPosition = c.position;
        layout.sizeDelta = c.size;
        EXPECT_EQ(layout.within(parent), c.expected) << c.name;
    }
}

TEST(CanvasScale, FollowsTheModeAndTheReferenceResolution) {
    struct Case {
        ScaleMode mode;
        float match;
        Vec2 screen;
        float scale;
    };
    const Case cases[] = {
        {ScaleMode::FitReference, 0, {2560, 1440}, 2},
        {ScaleMode::FitReference, 0, {2560, 720}, 2},
        {ScaleMode::FitReference, 1, {2560, 720}, 1},
        {ScaleMode::FitReference, 0.5f, {2560, 720}, std::sqrt(2.0f)},
        {ScaleMode::FitReference, 0.5f, {640, 360}, 0.5f},
        {ScaleMode::Fixed, 0, {2560, 1440}, 1.5f},
    };
    engine::World w;
    auto& canvas = w.create("Canvas").add<Canvas>();
    canvas.referenceResolution = {1280, 720};
    canvas.scaleFactor = 1.5f;
    for (const Case& c : cases) {
        canvas.scaleMode = c.mode;
        canvas.matchHeight = c.match;
        EXPECT_FLOAT_EQ(canvas.scaleFor(c.screen), c.scale) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

using Layout = UiWorld;

TEST_F(Layout, StretchedStripWidthDependsOnTheScreenWhileAFixedOneDoesNot) {
    SceneObject& root = w.create("Map");
    auto& canvas = root.add<Canvas>();
    canvas.referenceResolution = {1280, 720};
    canvas.matchHeight = 1;                           // height decides the scale, so a wider phone shows more canvas
    SceneObject& holder = w.create("Holder", &root);  // no layout: passes the canvas area on
    SceneObject& strip = w.create("Strip", &holder);
    auto& stretched = strip.add<RectLayout>();
    stretched.anchorMin = {0, 0};
    stretched.anchorMax = {1, 1};
    stretched.sizeDelta = {400, 0};
    auto& fixed = w.create("Button", &strip).add<RectLayout>();
    fixed.sizeDelta = {120, 60};

    EXPECT_FLOAT_EQ(stretched.rectWidth(), 1680);
    EXPECT_FLOAT_EQ(stretched.rectHeight(), 720);
    ui.setScreenSize({1600, 720});
    EXPECT_FLOAT_EQ(stretched.rectWidth(), 2000);
    EXPECT_FLOAT_EQ(fixed.rectWidth(), 120);
    // Twice the pixels, same canvas units; the screen rectangle doubles.
    EXPECT_EQ(fixed.rect({3200, 1440}), fixed.rect());
    EXPECT_EQ(fixed.screenRect({3200, 1440}), fixed.rect().scaled(2));
    EXPECT_EQ(engine::ui::nearestCanvas(fixed.object()), &canvas);
}

TEST_F(Layout, NestedCanvasUsesTheRootScaleButItsOwnLayout) {
    SceneObject& root = w.create("Hud");
    auto& outer = root.add<Canvas>();
    outer.scaleMode = ScaleMode::Fixed;
    outer.scaleFactor = 2;
    SceneObject& inner = box(root, "Popup", {10, 10, 100, 50});
    auto& innerCanvas = inner.add<Canvas>();
    innerCanvas.scaleFactor = 5;  // ignored: only the root canvas scales
    SceneObject& label = box(inner, "Text", {5, 5, 20, 10});
    EXPECT_EQ(engine::ui::screenRectOf(label, {1280, 720}), (Rect{30, 30, 40, 20}));
    EXPECT_EQ(engine::ui::nearestCanvas(label), &innerCanvas);
    EXPECT_EQ(engine::ui::rootCanvas(label), &outer);
}

}  // namespace
}  // namespace uitest
