// Plays a first start through the shipped executable in an offscreen window, then reads the
// screenshots it took: every screen shows its own widgets where their layouts (read back
// with inspect, scaled by their canvas) put them, no two screens look alike, and the mission
// draws its world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/skin.hpp"
#include "tests/game/offscreen_play.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

using offscreentest::Picture;
using offscreentest::Rgb;

// One screenshot and the objects inspected after it, by path.
struct Shot {
    std::string file;
    int width = 0, height = 0;
    std::map<std::string, json> objects;
    std::map<std::string, Box> rects;  // where the game laid them out
    Picture picture;
};

float distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

Rgb colourOf(const json& component) {
    const json& c = component.at("color");
    return {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>()};
}

// The layout rules the UI is written against: anchors as fractions of the parent, sizeDelta
// added to the anchors' span, anchoredPosition moving the pivot.
Box within(const Box& p, const json& l) {
    auto axis = [&](int i, float start, float length, float& outStart, float& outLength) {
        float lo = start + l.at("anchorMin").at(i).get<float>() * length;
        float hi = start + l.at("anchorMax").at(i).get<float>() * length;
        float pivot = l.at("pivot").at(i).get<float>();
        outLength = hi - lo + l.at("sizeDelta").at(i).get<float>();
        outStart = lo + (hi - lo) * pivot + l.at("anchoredPosition").at(i).get<float>() - pivot * outLength;
    };
    Box r;
    axis(0, p.x, p.w, r.x, r.w);
    axis(1, p.y, p.h, r.y, r.h);
    return r;
}

// A reference-resolution canvas stretches to the screen, width and height blended in log space.
float canvasScale(const json& canvas, float w, float h) {
    if (canvas.at("scaleMode") == "fixed") return canvas.at("scaleFactor").get<float>();
    float rw = canvas.at("referenceResolution").at(0).get<float>();
    float rh = canvas.at("referenceResolution").at(1).get<float>();
    float lw = std::log2(w / rw), lh = std::log2(h / rh);
    return std::exp2(lw + (lh - lw) * canvas.at("matchHeight").get<float>());
}

class Screens : public testing::Test {
protected:
    static void SetUpTestSuite() {
        offscreentest::OffscreenPlay play =
            offscreentest::playOffscreen("ss-screens", SS_GAME_EXE, SS_CONTENT_DIR, SS_SCREENS_SCRIPT, kWidth, kHeight);
        dir_ = play.dir;
        skip_ = play.noWindow;
        failure_ = play.failures;
        for (const json& e : play.events) {
            if (e.at("type") == "screenshot") {
                Shot s;
                s.file = e.at("file");
                s.width = e.at("width");
                s.height = e.at("height");
                shots_.push_back(std::move(s));
            } else if (e.at("type") == "inspect" && !shots_.empty()) {
                shots_.back().objects[e.at("path")] = e;
            } else if (e.at("type") == "rect" && !shots_.empty()) {
                shots_.back().rects[e.at("path")] = {e.at("x"), e.at("y"), e.at("width"), e.at("height")};
            }
        }
        for (Shot& s : shots_)
            if (!offscreentest::readPicture(dir_ / s.file, s.picture)) failure_ += "cannot read " + s.file + "\n";
    }

    static void TearDownTestSuite() { offscreentest::keepIfFailed(dir_); }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_EQ(failure_, "");
    }

    static const Shot& shot(const std::string& file) {
        for (const Shot& s : shots_)
            if (s.file == file) return s;
        static Shot none;
        ADD_FAILURE() << "no screenshot " << file;
        return none;
    }

    static const json& component(const Shot& s, const std::string& path, const std::string& kind) {
        static const json none = json::object();
        auto it = s.objects.find(path);
        if (it == s.objects.end() || !it->second.at("components").contains(kind)) {
            ADD_FAILURE() << s.file << ": no " << kind << " inspected at " << path;
            return none;
        }
        return it->second.at("components").at(kind);
    }

    // The object's rectangle in screenshot pixels: from the root canvas down, each inspected
    // parent's layout applied in canvas units, then the canvas's scale; it must agree with
    // the game's own rectangle. Where the UI keeps a band free (the banner's, a cut-out's)
    // the canvas fills less than the screen, and the game's rectangle is the one to use.
    static Box screenBox(const Shot& s, const std::string& path) {
        Box own = layoutBox(s, path);
        auto it = s.rects.find(path);
        if (it == s.rects.end()) return own;
        const Box& r = it->second;
        if (bandFree(s)) {
            EXPECT_NEAR(r.x, own.x, 1) << path;
            EXPECT_NEAR(r.y, own.y, 1) << path;
            EXPECT_NEAR(r.w, own.w, 1) << path;
            EXPECT_NEAR(r.h, own.h, 1) << path;
        }
        return r;
    }

    // No band kept on this screen: the root canvas's rectangle is the whole screen.
    static bool bandFree(const Shot& s) {
        for (const auto& [path, r] : s.rects)
            if (path.find('/') == std::string::npos)
                return r.x == 0 && r.y == 0 && r.w == static_cast<float>(s.width) &&
                       r.h == static_cast<float>(s.height);
        return false;
    }

    static Box layoutBox(const Shot& s, const std::string& path) {
        float scale = 0;
        Box r;
        std::string prefix;
        std::size_t from = 0;
        while (from <= path.size()) {
            std::size_t to = path.find('/', from);
            if (to == std::string::npos) to = path.size();
            prefix += (prefix.empty() ? "" : "/") + path.substr(from, to - from);
            from = to + 1;
            auto it = s.objects.find(prefix);
            if (scale == 0) {
                if (it == s.objects.end() || !it->second.at("components").contains("Canvas")) continue;
                scale = canvasScale(it->second.at("components").at("Canvas"), static_cast<float>(s.width),
                                    static_cast<float>(s.height));
                r = {0, 0, s.width / scale, s.height / scale};
                continue;
            }
            if (it == s.objects.end()) {
                ADD_FAILURE() << s.file << ": " << prefix << " was not inspected";
                return {};
            }
            if (it->second.at("components").contains("RectLayout"))
                r = within(r, it->second.at("components").at("RectLayout"));
        }
        if (scale == 0) ADD_FAILURE() << s.file << ": no canvas above " << path;
        return {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    }

    // Glyph pixels of the colour inside the box, shrunk by inset on every side: pixels on a
    // long straight run of it are the outlines of placeholder art, not letters.
    struct Glyphs {
        int count = 0;
        float cx = 0, cy = 0;
        int left = 1 << 30;
    };
    static Glyphs glyphsIn(const Picture& p, Box b, float inset, Rgb c, float tolerance) {
        auto near = [&](int x, int y) { return p.inside(x, y) && distance(p.at(x, y), c) <= tolerance; };
        auto run = [&](int x, int y, int dx, int dy) {
            int n = 1;
            for (int k = 1; near(x + k * dx, y + k * dy); ++k) ++n;
            for (int k = 1; near(x - k * dx, y - k * dy); ++k) ++n;
            return n;
        };
        constexpr int kLongestStroke = 24;
        Glyphs g;
        for (int y = static_cast<int>(std::ceil(b.y + inset)); y < static_cast<int>(b.y + b.h - inset); ++y)
            for (int x = static_cast<int>(std::ceil(b.x + inset)); x < static_cast<int>(b.x + b.w - inset); ++x)
                if (near(x, y) && run(x, y, 1, 0) <= kLongestStroke && run(x, y, 0, 1) <= kLongestStroke) {
                    ++g.count;
                    g.left = std::min(g.left, x);
                    g.cx += static_cast<float>(x);
                    g.cy += static_cast<float>(y);
                }
        if (g.count) {
            g.cx /= static_cast<float>(g.count);
            g.cy /= static_cast<float>(g.count);
        }
        return g;
    }

    // A label's text is drawn inside its rectangle: enough letter pixels of its colour there,
    // their middle where the label's alignment puts the text.
    static void expectLabel(const Shot& s, const std::string& path) {
        SCOPED_TRACE(s.file + " " + path);
        const json& l = component(s, path, "Label");
        if (l.empty()) return;
        Box b = screenBox(s, path);
        ASSERT_GT(b.w, 4);
        ASSERT_GT(b.h, 4);
        Glyphs g = glyphsIn(s.picture, b, 2, colourOf(l), 0.15f);
        std::string text = l.at("text");
        ASSERT_GE(g.count, 12) << "'" << text << "' not drawn in its rectangle at " << b.x << "," << b.y << " " << b.w
                               << "x" << b.h;
        std::string align = l.at("alignment");
        float fx = (g.cx - b.x) / b.w, fy = (g.cy - b.y) / b.h;
        if (align.find("Left") != std::string::npos) {
            EXPECT_LT(fx, 0.5f) << "'" << text << "' is not left-aligned";
            // Its first letter shows at the left edge: nothing drawn later covers it. A
            // condensed face's digits keep a side bearing that grows with the line's height.
            EXPECT_LE(static_cast<float>(g.left) - b.x, std::max(5.0f, b.h / 3))
                << "'" << text << "' starts at " << g.left;
        }
        if (align.find("Center") != std::string::npos) {
            EXPECT_NEAR(fx, 0.5f, 0.2f) << "'" << text << "' is off-centre";
        }
        if (align.find("Right") != std::string::npos) {
            EXPECT_GT(fx, 0.5f) << "'" << text << "' is not right-aligned";
        }
        if (align.rfind("middle", 0) == 0) {
            EXPECT_NEAR(fy, 0.5f, 0.3f) << "'" << text << "' is not vertically centred";
        }
    }

    // A plain-coloured panel fills its rectangle: its colour near each inner corner, and (where
    // the screen goes on and what lies around it differs) not just outside them, so the panel
    // sits where its layout says.
    // A panel drawn from the skin shows its style's fill in the image's colour; its corners
    // are round, so its colour is looked for inside the curve (the shots are smaller than
    // the reference canvas: a unit is at most a pixel).
    static void expectPanel(const Shot& s, const std::string& path, bool edgeStandsOut = true) {
        SCOPED_TRACE(s.file + " " + path);
        const json& img = component(s, path, "Image");
        if (img.empty()) return;
        Rgb c = colourOf(img);
        float in = 3, out = 4;
        if (img.contains("sprite") && !img.at("sprite").get<std::string>().empty()) {
            const std::string sprite = img.at("sprite");
            const json& pictures = catalog().at("pictures");
            ASSERT_TRUE(pictures.contains(sprite)) << sprite;
            const engine::ui::SkinStyle* style =
                engine::ui::findSkinStyle(pictures.at(sprite).value("skin", std::string()));
            ASSERT_NE(style, nullptr) << sprite << " is not drawn from the skin";
            c = {style->fill.r * c.r, style->fill.g * c.g, style->fill.b * c.b};
            in += 0.3f * style->radius;
        }
        Box b = screenBox(s, path);
        const Picture& p = s.picture;
        struct Corner {
            float x, y, dx, dy;
        };
        for (Corner k : {Corner{b.x, b.y, 1, 1}, Corner{b.x + b.w, b.y, -1, 1}, Corner{b.x, b.y + b.h, 1, -1},
                         Corner{b.x + b.w, b.y + b.h, -1, -1}}) {
            int ix = static_cast<int>(k.x + k.dx * in), iy = static_cast<int>(k.y + k.dy * in);
            ASSERT_TRUE(p.inside(ix, iy)) << "corner " << ix << "," << iy << " is off the screen";
            Rgb got = p.at(ix, iy);
            EXPECT_LE(distance(got, c), 0.05f)
                << "at " << ix << "," << iy << ": " << got.r << " " << got.g << " " << got.b;
            int ox = static_cast<int>(k.x - k.dx * out), oy = static_cast<int>(k.y - k.dy * out);
            if (edgeStandsOut && p.inside(ox, oy)) {
                EXPECT_GT(distance(p.at(ox, oy), c), 0.05f) << "the panel reaches " << ox << "," << oy;
            }
        }
    }

    static const json& catalog() {
        static const json pictures = [] {
            std::ifstream in(fs::path(SS_CONTENT_DIR) / "pictures" / "catalog.json");
            return json::parse(in);
        }();
        return pictures;
    }

    static inline fs::path dir_;
    static inline std::string skip_;
    static inline std::string failure_;
    static inline std::vector<Shot> shots_;
};

TEST_F(Screens, EveryScreenWasShotAtTheWindowSize) {
    std::vector<std::string> files;
    for (const Shot& s : shots_) {
        files.push_back(s.file);
        EXPECT_EQ(s.width, kWidth) << s.file;
        EXPECT_EQ(s.height, kHeight) << s.file;
        EXPECT_EQ(s.picture.w, kWidth) << s.file;
        EXPECT_EQ(s.picture.h, kHeight) << s.file;
    }
    EXPECT_EQ(files, (std::vector<std::string>{"splash.png", "main_menu.png", "level_map.png", "level_strip.png",
                                               "weapon.png", "mission.png"}));
}

TEST_F(Screens, SplashShowsItsTitleOnItsBackground) {
    const Shot& s = shot("splash.png");
    expectPanel(s, "Splash/Splash Canvas/Background");
    expectLabel(s, "Splash/Splash Canvas/Title");
}

TEST_F(Screens, MainMenuShowsTheCoinsAndThePlayButton) {
    const Shot& s = shot("main_menu.png");
    expectLabel(s, "Canvas/Top Bar/Coins/Coins Text");
    expectLabel(s, "Canvas/Play Button/Caption");
}

// The round buttons down both sides and the exit button in the corner all fit on the screen
// and none covers another.
TEST_F(Screens, MainMenuSideButtonsAreOnScreenAndApart) {
    const Shot& s = shot("main_menu.png");
    std::vector<std::string> paths;
    for (const char* name : {"Rate Button", "More Games Button", "Privacy Button", "Facebook Button", "YouTube Button",
                             "Rate For Coins Button", "Exit Button"})
        paths.push_back(std::string("Canvas/") + name);
    std::vector<Box> boxes;
    for (const std::string& path : paths) {
        Box b = screenBox(s, path);
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= s.width && b.y + b.h <= s.height)
            << path << " at " << b.x << "," << b.y << " " << b.w << "x" << b.h << " leaves the screen";
        boxes.push_back(b);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << paths[i] << " and " << paths[j] << " overlap";
        }
}

TEST_F(Screens, LevelMapShowsTheChapterChoice) {
    const Shot& s = shot("level_map.png");
    expectLabel(s, "Canvas/Chapters/Heading");
    expectLabel(s, "Canvas/Chapters/Chapter 1 Button/Caption");
}

TEST_F(Screens, LevelStripShowsTheUnlockedMissionsNumber) {
    const Shot& s = shot("level_strip.png");
    expectLabel(s, "Canvas/Map/Level Strip/Level 2/Number");
}

TEST_F(Screens, WeaponScreenShowsTheGunItsStatsAndItsSelectButton) {
    const Shot& s = shot("weapon.png");
    expectLabel(s, "Canvas/Gun Name");
    expectLabel(s, "Canvas/Select Button/Caption");
    for (const char* stat : {"Damage", "Critical Hits", "Fire Speed", "Bullets", "Reload Time"})
        expectLabel(s, std::string("Canvas/Stats/") + stat + "/Caption");
}

TEST_F(Screens, MissionShowsItsPanelOverTheWorld) {
    const Shot& s = shot("mission.png");
    // The dimmed night sky above the box is close to the box's own colour.
    expectPanel(s, "HUD Canvas/Mission Pannel/Box", false);
    expectPanel(s, "HUD Canvas/Mission Pannel/Box/Start Button");
    expectLabel(s, "HUD Canvas/Mission Pannel/Box/Start Button/Text");

    // Beside and below the panel the world shows as several broad areas of its own colours
    // (floor, walls, cover), not one clear colour: count the colours that each fill a share.
    const Picture& p = s.picture;
    Box box = screenBox(s, "HUD Canvas/Mission Pannel/Box");
    std::map<std::uint32_t, int> world;
    std::set<std::uint32_t> all;
    int area = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const std::uint8_t* q = &p.rgb[(static_cast<std::size_t>(y) * p.w + x) * 3];
            std::uint32_t key = (static_cast<std::uint32_t>(q[0]) << 16) | (q[1] << 8) | q[2];
            all.insert(key);
            bool aside = x < box.x - 2 || x > box.x + box.w + 2 || y > box.y + box.h + 2;
            if (y > box.y && aside) {
                ++world[key];
                ++area;
            }
        }
    int broad = 0;
    for (auto [colour, n] : world)
        if (n * 100 >= area) ++broad;
    EXPECT_GE(all.size(), 200u);
    EXPECT_GE(broad, 4) << "of " << world.size() << " colours beside and below the mission panel";
}

TEST_F(Screens, NoTwoScreensLookAlike) {
    for (std::size_t i = 0; i < shots_.size(); ++i)
        for (std::size_t j = i + 1; j < shots_.size(); ++j) {
            const Picture& a = shots_[i].picture;
            const Picture& b = shots_[j].picture;
            ASSERT_EQ(a.rgb.size(), b.rgb.size());
            std::size_t differ = 0;
            for (std::size_t k = 0; k + 2 < a.rgb.size(); k += 3)
                if (std::max({std::abs(a.rgb[k] - b.rgb[k]), std::abs(a.rgb[k + 1] - b.rgb[k + 1]),
                              std::abs(a.rgb[k + 2] - b.rgb[k + 2])}) > 16)
                    ++differ;
            EXPECT_GT(differ, a.rgb.size() / 3 / 20) << shots_[i].file << " and " << shots_[j].file;
        }
}

}  // namespace
