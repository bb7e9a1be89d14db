// The look that needs no art files: which face a label is drawn in, icons by name, and
// catalog pictures drawn from a skin style.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/ui/icon.hpp"
#include "engine/ui/picture_catalog.hpp"
#include "engine/ui/skin.hpp"
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::FontFace;
using engine::ui::Label;

// Adds nothing to UiWorld; TEST_F takes the suite name from the type, so these tests are reported
// under Skin.
struct Skin : UiWorld {};

// A face asked for by name is kept whatever the text. Under Auto, a label on a button or directly
// below one gets Display; elsewhere the sentences get Text, while the capitals, the number and the
// empty text get Display.
TEST_F(Skin, ALabelChoosesItsFaceByWhatItSaysAndWhereItSits) {
    SceneObject& c = canvas("Menu");
    SceneObject& dialog = box(c, "Dialog", {0, 0, 400, 300});
    // The catcher is a child of the dialog, not its parent, so a label on the dialog must not be
    // taken for a button caption even though a button fills the same rectangle.
    button(dialog, "Dialog Catcher", {0, 0, 400, 300});  // a button behind a whole dialog
    engine::ui::Button& ok = button(dialog, "Ok", {10, 10, 100, 40});
    SceneObject& caption = box(ok.object(), "Caption", {0, 0, 100, 40});
    SceneObject& deep = box(caption, "Deeper", {0, 0, 100, 40});
    struct Case {
        SceneObject* on;
        const char* text;
        FontFace asked;
        FontFace drawn;
    };
    const Case cases[] = {
        {&dialog, "Clear the three sentries watching the road.", FontFace::Auto, FontFace::Text},
        {&dialog, "MISSION COMPLETE", FontFace::Auto, FontFace::Display},
        {&dialog, "4000", FontFace::Auto, FontFace::Display},
        {&dialog, "", FontFace::Auto, FontFace::Display},
        {&ok.object(), "Watch", FontFace::Auto, FontFace::Display},  // on the button
        {&caption, "Continue", FontFace::Auto, FontFace::Display},   // right under it
        {&deep, "two levels down", FontFace::Auto, FontFace::Text},  // a sentence, not a caption
        {&dialog, "4000", FontFace::Text, FontFace::Text},           // the scene decides
        {&caption, "Continue", FontFace::Text, FontFace::Text},
        {&dialog, "a sentence", FontFace::Display, FontFace::Display},
    };
    for (const Case& k : cases) {
        // Several rows share an object, so the label is added on first use and reused later. Text
        // and font are therefore both set for each row, or the previous row's choice would leak
        // into the next.
        Label& l = k.on->get<Label>() ? *k.on->get<Label>() : k.on->add<Label>();
        l.text = k.text;
        l.font = k.asked;
        EXPECT_EQ(l.face(), k.drawn) << "'" << k.text << "' on " << k.on->path() << " asked "
                                     << engine::ui::fontFaceName(k.asked);
    }
}

TEST_F(Skin, IconsAndFacesAreNamedInScenesAndAMisspeltOneIsRefused) {
    SceneObject& c = canvas("Menu");
    auto& icon = box(c, "Coins", {0, 0, 40, 40}).add<engine::ui::Icon>();
    // Goes through the described field, as a scene load would, because that is the path on which
    // names are checked. Writing the member directly would skip it.
    setField(icon, "icon", "coins");
    EXPECT_EQ(icon.icon.name, "coins");
    EXPECT_FALSE(engine::ui::iconText("coins").empty());
    // Each name a scene may use must have a glyph, so a name added to the list without one fails
    // here.
    for (const engine::ui::IconName& n : engine::ui::iconNames())
        EXPECT_FALSE(engine::ui::iconText(n.name).empty()) << n.name;
    // The glyphs are private-use code points: three bytes of UTF-8 each.
    EXPECT_EQ(engine::ui::iconText("settings"), "\xEF\x92\x93");
    // One refusal is for a near miss of a known name, the other for a value of the wrong type.
    EXPECT_THROW(setField(icon, "icon", "coin"), std::exception);
    EXPECT_THROW(setField(icon, "icon", 7), std::exception);
    EXPECT_EQ(icon.icon.name, "coins");  // a refused value leaves the field as it was

    auto& label = box(c, "Title", {0, 50, 200, 40}).add<Label>();
    setField(label, "font", "display");
    EXPECT_EQ(label.font, FontFace::Display);
    EXPECT_THROW(setField(label, "font", "bold"), std::exception);
}

TEST_F(Skin, CatalogPicturesMayNameASkinStyleAndAnIconButOnlyKnownOnes) {
    // The process id keeps test runs going on at the same time from overwriting each other's
    // catalog.
    auto dir = std::filesystem::temp_directory_path() / ("ss-ui-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "catalog.json";
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before load opens it. Opening it truncates, so each call replaces the
    // previous catalog.
    auto write = [&](const std::string& text) { std::ofstream(file) << text; };

    write(R"({"pictures": {"gear": {"width": 80, "height": 80, "skin": "secondary", "icon": "settings"},
                           "coin": {"width": 48, "height": 48, "icon": "coins"}}})");
    auto good = engine::ui::PictureCatalog::load(file);
    EXPECT_EQ(good.find("gear")->skin, "secondary");
    EXPECT_EQ(good.find("gear")->icon, "settings");
    // Leaving out the skin is allowed and reads back as an empty string, unlike naming an unknown
    // style.
    EXPECT_EQ(good.find("coin")->skin, "");

    // An unknown style and a value that is not a string give the same message. Each message names
    // the picture, so the faulty entry can be found in a long catalog.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"pictures": {"gear": {"width": 8, "height": 8, "skin": "shiny"}}})", "picture 'gear': 'skin' must name"},
        {R"({"pictures": {"gear": {"width": 8, "height": 8, "skin": 3}}})", "picture 'gear': 'skin' must name"},
        {R"({"pictures": {"gear": {"width": 8, "height": 8, "icon": "cog"}}})", "picture 'gear': 'icon' must name"},
    };
    for (auto [text, message] : bad) {
        write(text);
        try {
            engine::ui::PictureCatalog::load(file);
            // Reached only if load did not throw; the loop then goes on to the next catalog.
            ADD_FAILURE() << "accepted " << text;
        } catch (const engine::ui::CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace uitest
