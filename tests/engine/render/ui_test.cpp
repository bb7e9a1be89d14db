/*
 * Draws UI canvases and immediate-mode GUI labels into the offscreen window and checks the pixels
 * that come back. The fixture joins a UiSystem to the renderer, tests build canvases, rectangles
 * and images as world objects, and draw() runs a frame whose single pixels or counts of coloured
 * pixels are compared with the expected result. The UI can be attached only once a renderer
 * exists, and is detached before the UiSystem is destroyed. Expected positions are canvas units
 * halved, because the canvases are laid out at twice the window's size.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/describe.hpp"
#include "engine/render/ui_drawing.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/gui_recorder.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/skin.hpp"
#include "engine/ui/ui_system.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Atmosphere;
using engine::render::Bitmap;
namespace ui = engine::ui;

namespace {

// What a pixel shows where no UI covers it. Unlike byteColor() it doesn't clamp, so it relies on
// the default sky colour lying within 0..1.
Pixel sky() {
    Color c = Atmosphere{}.skyColor;
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {b(c.r), b(c.g), b(c.b), 255};
}

// A UI over an empty scene; canvases are laid out for 320 × 240, twice the window.
struct UiDrawing : Offscreen {
    // Attached to the renderer by reference, so it has to outlive that attachment; TearDown()
    // keeps the order.
    std::unique_ptr<ui::UiSystem> uiSystem;

    void SetUp() override {
        Offscreen::SetUp();
        // After a skip the renderer is null and must not be dereferenced below.
        if (IsSkipped()) return;
        uiSystem = std::make_unique<ui::UiSystem>(world);
        engine::render::attachUi(*renderer, *uiSystem);
    }
    void TearDown() override {
        // The UI objects are cleared while the UiSystem still exists, then the renderer lets go of
        // it, and only then is it destroyed. The base class takes down the renderer and window
        // last. The renderer is null when SetUp() was skipped, hence the check.
        world.clear();
        if (renderer) engine::render::detachUi(*renderer);
        uiSystem.reset();
        Offscreen::TearDown();
    }

    SceneObject& canvas(std::string name, int order) {
        SceneObject& o = world.create(std::move(name));
        auto& c = o.add<ui::Canvas>();
        c.sortingOrder = order;
        c.referenceResolution = {320, 240};
        // Width and height give the same scale here, 160 / 320 and 120 / 240, so a canvas unit is
        // half a pixel whichever axis is matched.
        c.matchHeight = 1;
        return o;
    }
    // A rectangle at (x, y) of w × h canvas units from the canvas's top-left corner.
    SceneObject& rect(SceneObject& parent, std::string name, float x, float y, float w, float h) {
        SceneObject& o = world.create(std::move(name), &parent);
        auto& l = o.add<ui::RectLayout>();
        // With both anchors on one point the rectangle doesn't stretch with its parent, so
        // sizeDelta is its whole size and anchoredPosition the offset of its top-left corner.
        l.anchorMin = l.anchorMax = l.pivot = {0, 0};
        l.anchoredPosition = {x, y};
        l.sizeDelta = {w, h};
        return o;
    }
    ui::Image& image(SceneObject& o, Color c) {
        auto& i = o.add<ui::Image>();
        i.setColor(c);
        return i;
    }
};

TEST_F(UiDrawing, CanvasesScaleFromTheirReferenceAndStackBySortingOrder) {
    SceneObject& top = canvas("Top", 1);
    image(rect(top, "Red", 0, 0, 100, 100), {1, 0, 0, 1});
    SceneObject& below = canvas("Below", 0);  // later in the hierarchy, lower in order
    image(rect(below, "Blue", 0, 0, 200, 200), {0, 0, 1, 1});
    // Both squares cover (25, 25), so red there shows that sortingOrder beats creation order. Red
    // ends at pixel 50 and blue at pixel 100, which puts (55, 55) and (95, 95) on blue alone and
    // (105, 105) outside both.
    Bitmap f = draw();
    EXPECT_TRUE(near(f.pixel(25, 25), {255, 0, 0, 255}, 1));  // 100 units are 50 pixels
    EXPECT_TRUE(near(f.pixel(55, 55), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(f.pixel(95, 95), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(f.pixel(105, 105), sky(), 1));
}

TEST_F(UiDrawing, ButtonsLookPressedWhileHeldAndDimmedWhenNotInteractable) {
    SceneObject& c = canvas("Menu", 0);
    SceneObject& play = rect(c, "Play", 20, 20, 100, 60);  // pixels 10..60 × 10..40
    image(play, {1, 1, 1, 1});
    auto& button = play.add<ui::Button>();
    Pixel s = sky();
    // The white image adds 0.36 × 255 = 91.8 to each channel and lets 0.4 of the sky through. This
    // equals a grey of 0.6 blended at alpha 0.6: 0.6 × 0.6 = 0.36, and 1 - 0.6 = 0.4.
    auto dimmed = [&](int i) {
        return static_cast<std::uint8_t>(std::lround(0.36 * 255 + 0.4 * s[static_cast<std::size_t>(i)]));
    };
    struct Case {
        const char* what;
        bool interactable;
        bool held;
        // In window pixels, not canvas units: (30, 20) lies on the button's 10..60 × 10..40, (100,
        // 100) does not.
        float px, py;
        Pixel want;
        bool finger = false;  // a finger at (px, py) instead of the mouse
    };
    // The held colour 179 is 0.7 of white: 0.7 × 255 = 178.5, rounded up.
    const Case cases[] = {
        {"at rest", true, false, 0, 0, {255, 255, 255, 255}},
        {"held on it", true, true, 30, 20, {179, 179, 179, 255}},
        {"held elsewhere", true, true, 100, 100, {255, 255, 255, 255}},
        {"not interactable", false, false, 0, 0, {dimmed(0), dimmed(1), dimmed(2), 255}},
        {"not interactable and held", false, true, 30, 20, {dimmed(0), dimmed(1), dimmed(2), 255}},
        {"a finger on it", true, false, 30, 20, {179, 179, 179, 255}, true},
        {"a finger elsewhere", true, false, 100, 100, {255, 255, 255, 255}, true},
    };
    for (const auto& k : cases) {
        // One button and one input state serve all the cases, so each round sets everything again
        // rather than inherit it from the round before.
        button.setInteractable(k.interactable);
        world.input().setKey("mouse0", k.held);
        // In the finger cases the mouse is parked at (0, 0), off the button, so that only the
        // finger can make it look pressed.
        world.input().setPointer(k.finger ? 0 : k.px, k.finger ? 0 : k.py);
        if (k.finger) world.input().setFinger(1, k.px, k.py);
        EXPECT_TRUE(near(draw().pixel(35, 25), k.want, 2)) << k.what;
        // Without this the finger would still be down in the next case.
        world.input().liftFinger(1);
    }
}

TEST_F(UiDrawing, FilledImagesDrawTheirShareAndLabelsTheirText) {
    SceneObject& c = canvas("HUD", 0);
    auto& bar = image(rect(c, "Health", 0, 0, 200, 20), {0, 1, 0, 1});
    bar.setFilled(true);
    bar.setFillAmount(0.25f);  // 25 of 100 pixels
    auto& label = rect(c, "Score", 0, 100, 320, 80).add<ui::Label>();
    label.text = "MMMM";
    label.fontSize = 40;  // 20 pixels
    label.color = {1, 1, 0, 1};
    Bitmap f = draw();
    EXPECT_TRUE(near(f.pixel(20, 5), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(near(f.pixel(30, 5), sky(), 1));
    int yellow = 0, lowest = 0;
    // The label's rectangle in pixels: y from 100 to 180 units is rows 50 to 89, across the full
    // width.
    for (int y = 50; y < 90; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Pixel p = f.pixel(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 80) {
                ++yellow;
                lowest = std::max(lowest, y);
            }
        }
    // This also guards the check below, since lowest stays 0 and would pass if no yellow were
    // found at all.
    EXPECT_GT(yellow, 60);
    EXPECT_LT(lowest, 50 + 22);  // the text is 20 pixels tall, not 40
}

// Writes the frame rate in the corner through the immediate-mode GUI.
class Readout : public engine::Script {
    ENGINE_KIND(Readout)
public:
    // Written during the GUI pass, so the test can tell afterwards which screen width the GUI
    // reported while the frame ran.
    int seenWidth = 0;

protected:
    void onGui() override {
        auto& g = ui::gui(world());
        seenWidth = g.screenWidth();
        ui::GuiStyle style;
        style.fontSize = 24;
        style.color = {1, 0, 1, 1};
        g.label({0, 0, static_cast<float>(g.screenWidth()), 30}, "60 fps", style);
    }
};
ENGINE_DEFINE_KIND(Readout)
void Readout::describe(engine::TypeBuilder<Readout>&) {}

TEST_F(UiDrawing, GuiLabelsOfTheFramesPassAreDrawnOverTheCanvases) {
    SceneObject& c = canvas("HUD", 5);
    // 320 × 60 units are 160 × 30 pixels, the same area as the readout's label. Magenta can
    // therefore be seen there only if the label is drawn after the canvas.
    image(rect(c, "Backdrop", 0, 0, 320, 60), {0, 0, 0, 1});
    auto& readout = world.create("Readout").add<Readout>();
    Bitmap f = draw();
    EXPECT_EQ(readout.seenWidth, kWidth);  // the window's size, not the UI's default
    ASSERT_EQ(uiSystem->gui().labels().size(), 1u);
    int magenta = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Pixel p = f.pixel(x, y);
            // The thresholds count only nearly solid magenta, leaving out glyph edges blended with
            // the black backdrop.
            magenta += p[0] > 200 && p[1] < 60 && p[2] > 200 ? 1 : 0;
        }
    EXPECT_GT(magenta, 30);
    draw();
    EXPECT_EQ(uiSystem->gui().labels().size(), 1u);  // each pass starts afresh
}

TEST_F(UiDrawing, PicturesComeFromTheirFilesAndOnesWithoutShowAnOutlinedPlaceholder) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("ss-render-ui-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // One red and one blue pixel, stretched to 100 × 50 pixels. The samples at x = 10 and x = 90
    // stay well away from the middle, where scaling may mix the two colours.
    Bitmap two(2, 1);
    two.set(0, 0, {255, 0, 0, 255});
    two.set(1, 0, {0, 0, 255, 255});
    engine::render::writePng(dir / "two.png", two);
    uiSystem->pictures().add({"halves", 2, 1, (dir / "two.png").string()});
    uiSystem->pictures().add({"sketch", 10, 10, ""});
    uiSystem->pictures().add({"doodle", 10, 10, ""});

    SceneObject& c = canvas("Menu", 0);
    image(rect(c, "Flag", 0, 0, 200, 100), {1, 1, 1, 1}).setPicture("halves");
    image(rect(c, "Sketch", 0, 120, 100, 100), {0, 1, 0, 1}).setPicture("sketch");  // pixels 0..50 × 60..110
    image(rect(c, "Doodle", 200, 120, 100, 100), {0, 1, 0, 1}).setPicture("doodle");
    // Capture starts before the first frame, and a second frame follows, so a note repeated for
    // each picture or each frame would be counted.
    engine::LogCapture log(world.log());
    Bitmap f = draw();
    draw();
    EXPECT_TRUE(near(f.pixel(10, 25), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(near(f.pixel(90, 25), {0, 0, 255, 255}, 8));
    // The panel's inside is 0.3 of the image's green: 0.3 × 255 = 76.5, rounded to 77. Columns 0
    // and 49 are the first and last of the 50-pixel panel, where the outline keeps the full
    // colour.
    EXPECT_TRUE(near(f.pixel(25, 100), {0, 77, 0, 255}, 1));  // a dark panel ...
    EXPECT_TRUE(near(f.pixel(0, 100), {0, 255, 0, 255}, 1));  // ... outlined in the image's colour
    EXPECT_TRUE(near(f.pixel(49, 100), {0, 255, 0, 255}, 1));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);  // one note for all of them, not one a picture or a frame
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_NE(lines[0].message.find("'sketch'"), std::string::npos) << lines[0].message;
    std::filesystem::remove_all(dir);
}

// Pictures with no file drawn from the skin: a rounded panel in its style's colour (times the
// image's), its icon over it in the icon's own colour; text drawn once stays drawn.
TEST_F(UiDrawing, SkinnedPicturesArePanelsWithRoundCornersAndTheirIcons) {
    // The fifth value names the skin style that findSkinStyle() looks up below, and the sixth the
    // icon whose colour iconColor() gives.
    uiSystem->pictures().add({"face", 10, 10, "", "primary", ""});
    uiSystem->pictures().add({"coin", 10, 10, "", "", "coins"});
    SceneObject& c = canvas("Menu", 0);
    image(rect(c, "Play", 0, 0, 200, 100), {1, 1, 1, 1}).setPicture("face");            // pixels 0..100 × 0..50
    image(rect(c, "Dim", 0, 120, 200, 100), {0.5f, 0.5f, 0.5f, 1}).setPicture("face");  // 0..100 × 60..110
    image(rect(c, "Coin", 220, 0, 100, 100), {1, 1, 1, 1}).setPicture("coin");          // 110..160 × 0..50
    auto& title = rect(c, "Title", 220, 120, 100, 60).add<ui::Label>();
    title.text = "1000";
    title.fontSize = 30;
    Bitmap f = draw();
    const engine::ui::SkinStyle* primary = engine::ui::findSkinStyle("primary");
    // Stops the test here, as the style is dereferenced next.
    ASSERT_TRUE(primary);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    Color p = primary->fill;
    // A white image leaves the fill as it is and a half-grey one halves it: a fill channel of 0.8
    // would be 204 on the first panel and 102 on the second.
    EXPECT_TRUE(near(f.pixel(50, 25), {byte(p.r), byte(p.g), byte(p.b), 255}, 3));
    EXPECT_TRUE(near(f.pixel(50, 85), {byte(p.r * 0.5f), byte(p.g * 0.5f), byte(p.b * 0.5f), 255}, 3));
    // Both samples lie inside the panels' rectangles but at their corners, so square corners would
    // show the fill instead of the sky.
    EXPECT_TRUE(near(f.pixel(0, 0), sky(), 2)) << describe(f.pixel(0, 0));  // the corner is round
    EXPECT_TRUE(near(f.pixel(1, 60), sky(), 2)) << describe(f.pixel(1, 60));
    Color gold = engine::ui::iconColor("coins");
    // Counts matches instead of testing one pixel, because the icon's shape covers only part of
    // its 50 × 50 square.
    int golden = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 110; x < 160; ++x)
            golden += near(f.pixel(x, y), {byte(gold.r), byte(gold.g), byte(gold.b), 255}, 10);
    EXPECT_GT(golden, 100) << "the coin icon is not drawn";
    // The count is per frame, not a running total: it falls back to 0 in the next frame, when the
    // label and icon are unchanged.
    EXPECT_GE(renderer->stats().textRenders, 2);  // the number and the icon
    draw();
    EXPECT_EQ(renderer->stats().textRenders, 0);  // nothing new to draw
    title.text = "1001";
    draw();
    // Only the label whose text changed is rendered again; the icon is still reused.
    EXPECT_EQ(renderer->stats().textRenders, 1);
}

}  // namespace
