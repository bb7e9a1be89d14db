// Every screen and dialog of a first start drawn by the shipped executable offscreen at a
// 16:9 and a 19.5:9 phone's size, tiled into a sheet for each (build/sheets/screens-WxH.png).
// The walk is the layout check's own script: where it checks a dialog, the dialog is opened
// for real, checked, drawn and shot, so each picture shows what its check passed.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/game/sheets/sheet_play.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1280, 720}, {2400, 1080}};

// The layout script with a screenshot after every check; a dialog's check becomes: open it,
// draw, check it as shown, shoot, close it.
std::string shootingScript(const fs::path& layoutScript) {
    std::ifstream in(layoutScript);
    std::ostringstream out;
    int n = 0;
    // The mission's panel is drawn over the HUD's other panels; the tutorials come before it
    // in play, so while it is open they are shot with it put aside.
    const std::string panel = "\"HUD Canvas/Mission Pannel\"";
    bool panelOpen = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("until-scene \"Game Play\"", 0) == 0) panelOpen = true;
        if (line.rfind("click " + panel.substr(0, panel.size() - 1), 0) == 0) panelOpen = false;
        if (line.rfind("layout-check", 0) != 0) {
            out << line << "\n";
            continue;
        }
        std::string rest = line.substr(std::string("layout-check").size());
        rest.erase(0, rest.find_first_not_of(' '));
        std::string dialog;
        if (!rest.empty() && rest[0] == '"') dialog = rest.substr(0, rest.find('"', 1) + 1);
        const std::string shot = "screen_" + std::string(n < 9 ? "0" : "") + std::to_string(n + 1) + ".png";
        ++n;
        const bool aside = panelOpen && dialog.rfind("\"HUD Canvas/", 0) == 0;
        if (aside) out << "show " << panel << " off\n";
        if (!dialog.empty()) out << "show " << dialog << " on\n";
        out << "frames 2\n" << line << "\nscreenshot " << shot << "\n";
        if (!dialog.empty()) out << "show " << dialog << " off\n";
        if (aside) out << "show " << panel << " on\n";
    }
    out << "quit\n";
    return out.str();
}

std::string labelOf(const json& layout) {
    std::string label = layout.at("scene");
    if (layout.at("dialog").is_string()) {
        const std::string d = layout.at("dialog");
        label += ": " + d.substr(d.rfind('/') + 1);
    }
    return label;
}

class ScreensSheet : public testing::TestWithParam<Size> {
protected:
    static void SetUpTestSuite() {
        const std::string script = shootingScript(SS_LAYOUT_SCRIPT);
        for (Size size : kSizes) {
            Run& r = runs_[size.w];
            r.played = sheettest::playScript("ss-screens-sheet", script, size.w, size.h);
            if (!r.played.play.noWindow.empty() || !r.played.play.failures.empty()) continue;
            if (r.played.shots.size() != r.played.layouts.size()) continue;  // reported by the test
            std::vector<sheet::Tile> tiles;
            for (std::size_t i = 0; i < r.played.shots.size(); ++i)
                tiles.push_back(
                    {std::to_string(i + 1) + ". " + labelOf(r.played.layouts[i]), r.played.shots[i].picture});
            const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
            try {
                fs::create_directories(fs::path(SS_SHEETS_OUT) / ("screens-" + name));
                engine::render::writePng(fs::path(SS_SHEETS_OUT) / ("screens-" + name + ".png"),
                                         sheet::contactSheet(tiles, {.columns = 6,
                                                                     .thumbWidth = 256,
                                                                     .title = "Silent Siege: every screen "
                                                                              "and dialog at " +
                                                                              name}));
                // The shots and what each shows, for smaller sheets made later (the README's).
                std::ofstream labels(fs::path(SS_SHEETS_OUT) / ("screens-" + name) / "labels.tsv");
                for (std::size_t i = 0; i < r.played.shots.size(); ++i) {
                    const sheettest::Shot& s = r.played.shots[i];
                    fs::copy_file(r.played.play.dir / s.file, fs::path(SS_SHEETS_OUT) / ("screens-" + name) / s.file,
                                  fs::copy_options::overwrite_existing);
                    labels << s.file << "\t" << tiles[i].label << "\n";
                }
            } catch (const std::exception& e) {
                r.played.play.failures += std::string("the sheet: ") + e.what() + "\n";
            }
        }
    }
    static void TearDownTestSuite() {
        for (auto& [w, r] : runs_) offscreentest::keepIfFailed(r.played.play.dir);
    }
    void SetUp() override {
        run_ = &runs_[GetParam().w];
        if (!run_->played.play.noWindow.empty()) GTEST_SKIP() << run_->played.play.noWindow;
        ASSERT_EQ(run_->played.play.failures, "");
    }

    struct Run {
        sheettest::Played played;
    };
    Run* run_ = nullptr;
    static inline std::map<int, Run> runs_;
};

TEST_P(ScreensSheet, EveryCheckedScreenIsShotAtTheWindowSize) {
    std::ifstream in(SS_LAYOUT_SCRIPT);
    int checks = 0;
    for (std::string line; std::getline(in, line);) checks += line.rfind("layout-check", 0) == 0;
    const auto& p = run_->played;
    ASSERT_GT(checks, 20);
    ASSERT_EQ(p.layouts.size(), static_cast<std::size_t>(checks));
    ASSERT_EQ(p.shots.size(), p.layouts.size());
    for (const sheettest::Shot& s : p.shots) {
        EXPECT_EQ(s.picture.width, GetParam().w) << s.file;
        EXPECT_EQ(s.picture.height, GetParam().h) << s.file;
    }
    const std::string name = std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h);
    EXPECT_TRUE(fs::is_regular_file(fs::path(SS_SHEETS_OUT) / ("screens-" + name + ".png")));
}

// Drawn for real, the screens still keep the layout rules.
TEST_P(ScreensSheet, TheLayoutRulesHoldOnEveryDrawnScreen) {
    for (const json& l : run_->played.layouts) EXPECT_EQ(l.at("problems"), json::array()) << labelOf(l);
}

// An opened dialog shows over its screen: its shot differs from the screen's own.
TEST_P(ScreensSheet, EveryDialogIsSeenOverItsScreen) {
    const auto& p = run_->played;
    ASSERT_EQ(p.shots.size(), p.layouts.size());
    int dialogs = 0;
    for (std::size_t i = 1; i < p.shots.size(); ++i) {
        if (!p.layouts[i].at("dialog").is_string()) continue;
        ++dialogs;
        // The screen under it: the last shot of the same scene with no dialog open.
        std::size_t base = i;
        while (base > 0 &&
               (p.layouts[base].at("dialog").is_string() || p.layouts[base].at("scene") != p.layouts[i].at("scene")))
            --base;
        if (p.layouts[base].at("dialog").is_string()) continue;
        EXPECT_GT(sheettest::differing(p.shots[base].picture, p.shots[i].picture), 0.02) << labelOf(p.layouts[i]);
    }
    EXPECT_GE(dialogs, 10);
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreensSheet, testing::ValuesIn(kSizes), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
