// Text through SDL2_ttf: each face from its file, a missing face drawn in the text face with
// one log line, and text already drawn never drawn again while it stays in use.

#include <gtest/gtest.h>

#include "engine/render/text_cache.hpp"
#include "engine/ui/icon.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::FontFace;
using engine::render::FontFiles;
using engine::render::TextCache;

namespace {

struct Text : Offscreen {};

TEST_F(Text, EachFaceDrawsFromItsFileAndAMissingOneFallsBackToTheTextFace) {
    FontFiles installed;
    for (const auto& f : {installed.text, installed.display, installed.icon})
        if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed (scripts/install-deps.sh)";
    engine::LogCapture log(world.log());
    TextCache fonts(world.log());
    const auto* plain = fonts.get("SIEGE", FontFace::Text, 40, 0, 1);
    const auto* display = fonts.get("SIEGE", FontFace::Display, 40, 0, 1);
    ASSERT_TRUE(plain && display);
    // The condensed face sets the same capitals in less width.
    EXPECT_LT(display->width, plain->width * 0.8);
    const auto* icon = fonts.get(engine::ui::iconText("coins"), FontFace::Icon, 40, 0, 1);
    ASSERT_TRUE(icon && icon->texture);
    EXPECT_GT(icon->width, 20);
    EXPECT_TRUE(log.lines().empty());

    struct Case {
        const char* what;
        FontFiles files;
        FontFace face;
        int wantLines;  // error lines for the whole run
    };
    FontFiles noDisplay, noIcon;
    noDisplay.display = "/nonexistent/Display.otf";
    noIcon.icon = "/nonexistent/Icons.ttf";
    const Case cases[] = {{"display face missing", noDisplay, FontFace::Display, 1},
                          {"icon font missing", noIcon, FontFace::Icon, 1},
                          {"other face missing", noIcon, FontFace::Display, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine::LogCapture lines(world.log());
        TextCache broken(world.log(), k.files);
        for (int size : {40, 24, 40}) {  // several sizes and repeats: still one line
            const auto* run = broken.get("SIEGE", k.face, size, 0, 1);
            ASSERT_TRUE(run && run->texture);
            if (size == 40 && k.wantLines) {
                EXPECT_EQ(run->width, plain->width);  // drawn in the text face
            }
        }
        ASSERT_EQ(static_cast<int>(lines.lines().size()), k.wantLines);
        if (k.wantLines) {
            EXPECT_EQ(lines.lines()[0].level, engine::LogLevel::Error);
            EXPECT_NE(lines.lines()[0].message.find("/nonexistent/"), std::string::npos) << lines.lines()[0].message;
            EXPECT_NE(lines.lines()[0].message.find("DejaVuSans.ttf"), std::string::npos) << lines.lines()[0].message;
        }
    }
}

TEST_F(Text, TextShownBeforeIsNotDrawnAgain) {
    TextCache fonts(world.log());
    struct Step {
        const char* text;
        FontFace face;
        int size;
        int wrap;
        int wantRenders;  // the count after this step
    };
    const Step steps[] = {
        {"1000", FontFace::Display, 20, 0, 1},  {"1000", FontFace::Display, 20, 0, 1},  // kept
        {"1000", FontFace::Text, 20, 0, 2},     {"1000", FontFace::Display, 21, 0, 3},  // another face, size
        {"1000", FontFace::Display, 20, 90, 4}, {"1001", FontFace::Display, 20, 0, 5},  // another wrap, text
        {"", FontFace::Display, 20, 0, 5},                                              // nothing to draw
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(fonts.get(s.text, s.face, s.size, s.wrap, 1));
        EXPECT_EQ(fonts.renders(), s.wantRenders) << "'" << s.text << "' size " << s.size;
    }
    fonts.sweep(2);  // unused since frame 2: forgotten, drawn again when it comes back
    fonts.get("1000", FontFace::Display, 20, 0, 3);
    EXPECT_EQ(fonts.renders(), 6);
}

}  // namespace
