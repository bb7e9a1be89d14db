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
    // Laid out in part of a screen (a banner's band kept free), the canvas never shrinks below
    // the reference's size in dp on that screen: 720 units stay the short side's 360 dp.
    struct AreaCase {
        Vec2 area, screen;
        float scale;
    };
    const AreaCase areas[] = {
        {{1280, 720}, {1280, 720}, 1},
        {{1024, 768}, {1024, 768}, 768.0f / 720},                        // 4:3: the blend would give 0.92
        {{1024, 672}, {1024, 768}, 768.0f / 720},                        // ... and less with a band
        {{2400, 1080}, {2400, 1080}, std::sqrt(2400.0f / 1280 * 1.5f)},  // wide: the blend is larger
        {{1280, 630}, {1280, 720}, 1},
    };
    canvas.scaleMode = ScaleMode::FitReference;
    canvas.matchHeight = 0.5f;
    for (const AreaCase& c : areas)
        EXPECT_FLOAT_EQ(canvas.scaleFor(c.area, c.screen), c.scale)
            << c.area.x << "x" << c.area.y << " of " << c.screen.x << "x" << c.screen.y;
    canvas.scaleMode = ScaleMode::Fixed;
    EXPECT_FLOAT_EQ(canvas.scaleFor({1024, 768}, {1024, 768}), 1.5f);  // fixed means fixed
}

using Layout = UiWorld;

// The safe area and the reserved bands are taken off the screen before any canvas lays out:
// a corner anchor lands at the area's corner, taps there find the control, and the rest
// of the screen holds nothing of the UI.
TEST_F(Layout, CanvasesFillTheScreenLessTheSafeAreaAndTheBands) {
    SceneObject& root = w.create("Menu");
    root.add<Canvas>().referenceResolution = {1280, 720};
    SceneObject& corner = w.create("Corner", &root);
    auto& l = corner.add<RectLayout>();
    l.anchorMin = l.anchorMax = l.pivot = {0, 0};
    l.sizeDelta = {100, 100};
    corner.add<engine::ui::Button>();
    struct Case {
        engine::ui::Insets safe, bands;
        Rect canvas;  // the root's rectangle on screen
    };
    const Case cases[] = {
        {{}, {}, {0, 0, 1280, 720}},
        {{100, 0, 0, 0}, {}, {100, 0, 1180, 720}},                   // a cut-out on the left
        {{}, {0, 90, 0, 0}, {0, 90, 1280, 630}},                     // the banner's band on top
        {{100, 20, 30, 40}, {0, 90, 0, 10}, {100, 110, 1150, 560}},  // both: the band inside the safe area
    };
    for (const Case& c : cases) {
        ui.setSafeArea(c.safe);
        ui.reservedBands = [&c](Vec2) { return c.bands; };
        Rect got = engine::ui::screenRectOf(root, ui.screenSize());
        EXPECT_NEAR(got.x, c.canvas.x, 0.01f);
        EXPECT_NEAR(got.y, c.canvas.y, 0.01f);
        EXPECT_NEAR(got.width, c.canvas.width, 0.01f);
        EXPECT_NEAR(got.height, c.canvas.height, 0.01f);
        Rect r = engine::ui::screenRectOf(corner, ui.screenSize());
        EXPECT_NEAR(r.x, c.canvas.x, 0.01f);
        EXPECT_NEAR(r.y, c.canvas.y, 0.01f);
        EXPECT_GE(r.width, 100 * 0.99f);  // never shrunk below the reference's size
        EXPECT_TRUE(ui.tapAt({c.canvas.x + 5, c.canvas.y + 5}).acted());
        if (c.canvas.x > 0 || c.canvas.y > 0) {
            EXPECT_FALSE(ui.tapAt({2, 2}).acted());
        }
    }
    ui.reservedBands = nullptr;
    ui.setSafeArea({});
}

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
