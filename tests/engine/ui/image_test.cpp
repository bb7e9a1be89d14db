/*
 * Covers images and the picture catalog that gives them their sizes. The first tests change an
 * Image from code and from scene data, then look at its fill, its shown picture and the RectLayout
 * it resizes. The catalog tests write small JSON files, load them, and expect either entries or a
 * CatalogError that names the file and the fault. The last test works out which part of a picture
 * is visible in a box of another shape.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/ui/picture_catalog.hpp"
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Image;
using engine::ui::PictureCatalog;
using engine::ui::RectLayout;

using Images = UiWorld;

TEST_F(Images, FillAmountStaysWithinZeroAndOneFromCodeAndFromScenes) {
    auto& image = w.create("Bar").add<Image>();
    // Each pair is the value given and the value kept. NaN needs its own handling, as it compares
    // false with both limits and a plain std::clamp would hand it back.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {1.5f, 1}, {-0.25f, 0}, {std::nanf(""), 0}};
    for (auto [in, out] : cases) {
        // Starts from 0.3, which no case expects, so a setter that ignored its input would be
        // noticed.
        image.setFillAmount(0.3f);
        image.setFillAmount(in);
        EXPECT_EQ(image.fillAmount(), out) << "set " << in;
        image.setFillAmount(0.3f);
        // The same rule has to hold when the value arrives as scene data and not through the
        // setter.
        setField(image, "fillAmount", in);
        EXPECT_EQ(image.fillAmount(), out) << "scene " << in;
    }
}

TEST_F(Images, NativeSizeComesFromTheCatalogForThePictureShown) {
    SceneObject& o = w.create("Choice");
    auto& layout = o.add<RectLayout>();
    layout.anchorMin = {0, 0};
    layout.anchorMax = {1, 1};  // stretched: the natural size must win anyway
    auto& image = o.add<Image>();
    image.setPicture("musicOn");

    ASSERT_TRUE(image.setNativeSize());
    EXPECT_EQ(layout.sizeDelta, (Vec2{96, 64}));
    // With stretched anchors sizeDelta is added to the parent's size. Bringing the two anchors
    // together is what makes the width exactly 96.
    EXPECT_EQ(layout.anchorMax, layout.anchorMin);
    EXPECT_FLOAT_EQ(layout.rectWidth(), 96);

    image.setOverridePicture("musicOff");
    EXPECT_EQ(image.picture(), "musicOn");  // the base stays assigned under the override
    EXPECT_EQ(image.shownPicture(), "musicOff");
    image.SetNativeSize();
    // The size follows the picture shown, here the override, and not the base picture.
    EXPECT_EQ(layout.sizeDelta, (Vec2{48, 32}));

    image.clearOverridePicture();
    EXPECT_EQ(image.shownPicture(), "musicOn");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Images, NativeSizeFailsLoudlyAndLeavesTheSize) {
    SceneObject& sized = w.create("Sized");
    auto& layout = sized.add<RectLayout>();
    auto& unknown = sized.add<Image>();
    unknown.setPicture("nowhere");
    auto& bare = w.create("Bare").add<Image>();
    bare.setPicture("button");
    auto& blank = w.create("Blank").add<Image>();
    // Given a layout so that the lack of a picture is the only thing left to fail.
    blank.object().add<RectLayout>();

    EXPECT_FALSE(unknown.setNativeSize());
    // A failed call leaves the size the layout had before it.
    EXPECT_EQ(layout.sizeDelta, (Vec2{100, 100}));
    EXPECT_FALSE(bare.setNativeSize());
    EXPECT_FALSE(blank.setNativeSize());
    EXPECT_EQ(errors(), (Lines{"object 'Sized': Image.SetNativeSize: picture 'nowhere' is not in the picture catalog",
                               "object 'Bare': Image.SetNativeSize: no RectLayout to resize",
                               "object 'Blank': Image.SetNativeSize: no picture shown"}));
}

TEST(PictureCatalogFile, LoadsSizesAndRejectsMalformedEntries) {
    auto dir = std::filesystem::temp_directory_path() / ("ss-ui-catalog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "catalog.json";
    // Opening truncates the file, and the temporary stream closes with the statement, so a load
    // right after it sees exactly this text.
    auto write = [&](const std::string& text) { std::ofstream(file) << text; };

    write(
        R"({"pictures": {"star": {"width": 32, "height": 30, "file": "star.png"}, "dot": {"width": 1, "height": 1}}})");
    PictureCatalog good = PictureCatalog::load(file);
    // Must hold before the pointers from find() are used below, as find() gives null for a name it
    // doesn't know.
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good.find("star")->width, 32);
    EXPECT_EQ(good.find("star")->height, 30);
    EXPECT_EQ(good.find("star")->file, "star.png");
    // "file" may be left out, and the entry still loads.
    EXPECT_EQ(good.find("dot")->file, "");
    EXPECT_EQ(good.find("moon"), nullptr);

    // Each text is paired with a piece of the message it must cause. Sizes have to be positive
    // whole numbers, so 0 and 2.5 are both refused, and an unknown key is an error rather than
    // being skipped.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"pictures": )", "malformed JSON"},
        {R"({"sprites": {}})", "expected {\"pictures\""},
        {R"({"pictures": {"star": {"width": 0, "height": 3}}})", "picture 'star': 'width' must be a positive"},
        {R"({"pictures": {"star": {"width": 2.5, "height": 3}}})", "picture 'star': 'width' must be a positive"},
        {R"({"pictures": {"star": {"width": 2}}})", "picture 'star': 'height' must be a positive"},
        {R"({"pictures": {"star": {"width": 2, "height": 3, "size": 1}}})", "picture 'star': unknown key 'size'"},
        {R"({"pictures": {"star": {"width": 2, "height": 3, "file": 7}}})", "picture 'star': 'file' must be a string"},
        {R"({"pictures": {"star": {"width": 2, "height": 3, "fit": "fill"}}})", "picture 'star': 'fit' must be"},
    };
    for (auto [text, message] : bad) {
        write(text);
        try {
            PictureCatalog::load(file);
            ADD_FAILURE() << "accepted " << text;
        } catch (const engine::ui::CatalogError& e) {
            // The path comes first in the message, so that a bad catalog can be found from the log
            // alone.
            EXPECT_NE(std::string(e.what()).find(file.string() + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }

    std::filesystem::remove_all(dir);
    EXPECT_EQ(PictureCatalog::load(file).size(), 0u);  // no file: no pictures, no error
}

// A backdrop that keeps its shape: the box's shape decides which sides are cut, equally.
TEST(PictureCatalogFile, ACoverPictureShowsItsMiddleInABoxOfAnotherShape) {
    // The shape is 1600 / 1000 = 1.6, the number the boxes below are measured against.
    engine::ui::Picture wide{.name = "backdrop", .width = 1600, .height = 1000, .file = "b.png", .cover = true};
    struct Case {
        float width, height;
        // The visible part as fractions of the texture, from u0, v0 to u1, v1. A 2400 x 1000 box
        // shows 1.6 / 2.4 = 2/3 of the height, so 1/6 goes at each end; an 800 x 1000 box shows
        // 0.8 / 1.6 = 1/2 of the width, so 0.25 goes on each side.
        engine::ui::TexturePart part;
    } cases[] = {
        {1600, 1000, {0, 0, 1, 1}},              // the same shape: all of it
        {2400, 1000, {0, 1 / 6.f, 1, 5 / 6.f}},  // wider (2.4 against 1.6): a third of the height cut
        {800, 1000, {0.25f, 0, 0.75f, 1}},       // narrower (0.8): half the width cut
        {0, 1000, {0, 0, 1, 1}},                 // an empty box: nothing to work out
    };
    for (const Case& c : cases) {
        const engine::ui::TexturePart p = engine::ui::shownPart(wide, c.width, c.height);
        // Compared with a tolerance, since values such as 1/6 have no exact float.
        EXPECT_NEAR(p.u0, c.part.u0, 1e-5) << c.width << "x" << c.height;
        EXPECT_NEAR(p.v0, c.part.v0, 1e-5) << c.width << "x" << c.height;
        EXPECT_NEAR(p.u1, c.part.u1, 1e-5) << c.width << "x" << c.height;
        EXPECT_NEAR(p.v1, c.part.v1, 1e-5) << c.width << "x" << c.height;
    }
    engine::ui::Picture stretched = wide;
    stretched.cover = false;
    // The box that lost a third of the height above now shows the full picture, because without
    // cover nothing is cut.
    const engine::ui::TexturePart all = engine::ui::shownPart(stretched, 2400, 1000);
    EXPECT_EQ(all.v0, 0);
    EXPECT_EQ(all.v1, 1);
}

}  // namespace
}  // namespace uitest
