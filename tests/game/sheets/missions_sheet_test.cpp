// Every mission as a player first sees it: the shipped executable walks all missions in one
// offscreen run, takes each from its start point once the mission panel is closed, and once
// from a vantage high above and behind the start looking at the layout's middle, and the
// pictures are tiled into build/sheets/missions-sheet.png. The way into each mission and the
// vantage come from the mission table and the layout files, so a redesigned level is shot
// as it now is.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/game/sheets/sheet_play.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Small shots keep the walk cheap on two cores; the sheet shows them at this size or less.
constexpr int kWidth = 480;
constexpr int kHeight = 270;

json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

struct Vantage {
    float dx = 0, dy = 0, dz = 0;  // from the start point, in the world's axes
    std::string target;            // a level piece at the layout's middle, by its scene name
};

// High above and behind the start, by the layout's size, looking at the piece nearest the
// middle of all pieces (a piece named once, so the path finds that one).
Vantage vantageOf(const json& layout) {
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    std::map<std::string, int> named;
    std::vector<std::pair<std::string, std::array<float, 3>>> pieces;
    int n = 0;
    for (const json& p : layout.at("pieces")) {
        ++n;
        std::string name = p.value("name", "");
        if (name.empty()) name = p.at("kit").get<std::string>() + " " + std::to_string(n);
        ++named[name];
        const json& pos = p.at("pos");
        pieces.push_back({name, {pos.at(0).get<float>(), pos.at(1).get<float>(), pos.at(2).get<float>()}});
        for (int a = 0; a < 2; ++a) {
            const float c = pos.at(a * 2).get<float>(), half = p.at("size").at(a * 2).get<float>() / 2;
            lo[a] = std::min(lo[a], c - half);
            hi[a] = std::max(hi[a], c + half);
        }
    }
    const float mx = (lo[0] + hi[0]) / 2, mz = (lo[1] + hi[1]) / 2;
    const float extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    Vantage v;
    float best = std::numeric_limits<float>::max();
    std::array<float, 3> target{};
    for (const auto& [name, pos] : pieces) {
        const float d = std::hypot(pos[0] - mx, pos[2] - mz);
        if (named[name] == 1 && d < best) {
            best = d;
            v.target = name;
            target = pos;
        }
    }
    const json& start = layout.at("start");
    const float yaw = start.value("yaw", 0.0f) * 3.14159265f / 180;
    const float back = 4 + 0.12f * extent, up = 6 + 0.3f * extent;
    v.dx = -std::sin(yaw) * back;
    v.dy = up;
    v.dz = -std::cos(yaw) * back;
    // In fog the vantage comes down and in until the middle shows through it: the fog is
    // exponential-squared, so at 0.7 / density about three fifths of the colour is left.
    const float density = layout.contains("look") ? layout.at("look").value("fogDensity", 0.0f) : 0.0f;
    if (density > 0) {
        const float reach = 0.7f / density;
        auto far = [&](float s) {
            const float x = target[0] - start.at("pos").at(0).get<float>() - s * v.dx;
            const float y = target[1] - start.at("pos").at(1).get<float>() - s * v.dy;
            const float z = target[2] - start.at("pos").at(2).get<float>() - s * v.dz;
            return std::sqrt(x * x + y * y + z * z);
        };
        float s = 1;
        while (s > 0.3f && far(s) > reach) s -= 0.05f;
        v.dx *= s;
        v.dy *= s;
        v.dz *= s;
    }
    return v;
}

std::string twoDigits(int m) { return (m < 9 ? "0" : "") + std::to_string(m + 1); }

// The walk: each mission from the level map the way a player enters it, its panel waited
// for and closed, then the two shots; then straight to the level map again, as the way out
// of a mission is not what is shot here. The cut scene before mission 10 is shot once its
// agent has come out, for the sheet and the chosen character.
std::string walkScript(const json& table, const fs::path& levels, std::vector<std::string>& labels) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed;
    // The first-time tutorials seen already: each mission's own panel comes after its own
    // start delay, and the tutorials' panels are on the screens' sheet.
    s << "until-scene \"Main Menu\" 10\n"
      << "setting FTU int 2\nsetting MineFTU int 2\nsetting LaserFTU int 2\n";
    int m = 0;
    for (const json& row : table.at("missions")) {
        const std::string level = "Levels/Level " + std::to_string(m + 1);
        const Vantage v = vantageOf(readJson(levels / (row.at("layout").get<std::string>() + ".json")));
        const std::string opens = row.at("opens");
        s << "\n# mission " << m + 1 << "\n"
          << "call @GameManager GameManager LoadLevel \"Level Selection\"\n"
          << "until-scene \"Level Selection\" 5\n"
          << "call @LevelSelection LevelSelection LevelClick \"" << m << "\"\n";
        if (opens == "Starting CutScene") {
            s << "until-scene \"Starting CutScene\" 5\nadvance 6\nscreenshot cut_scene.png\n"
              << "click \"Screen Canvas/Skip Button\"\n";
            labels.push_back("The cut scene before mission " + std::to_string(m + 1));
        }
        if (opens != "Game Play") s << "until-scene \"Weapon Selection\" 5\nclick \"Canvas/Select Button\"\n";
        const std::string nn = twoDigits(m);
        s << "until-scene \"Game Play\" 10\n"
          << "advance " << row.at("startDelay").get<double>() + 0.25 << "\n"
          << "expect \"Level Manager\" LevelManager currentLevel " << m << "\n"
          << "expect \"Level Manager\" LevelManager missionPannel.active true\n"
          << "click \"HUD Canvas/Mission Pannel/Box/Start Button\"\n"
          << "advance 0.5\n"
          << "screenshot m" << nn
          << "_start.png\n"
          // From up there the gun in hand would only hide the place.
          << "show \"Player/Weapons\" off\n"
          << "player teleport \"" << level << "/Start Point\" " << v.dx << " " << v.dy << " " << v.dz << "\n"
          << "player look-at \"" << level << "/Geometry/" << v.target << "\"\n"
          << "frames 2\n"
          << "screenshot m" << nn << "_vantage.png\n";
        labels.push_back("Mission " + std::to_string(m + 1));
        labels.push_back("Mission " + std::to_string(m + 1) + " from above");
        ++m;
    }
    s << "quit\n";
    return s.str();
}

class MissionsSheet : public testing::Test {
protected:
    static void SetUpTestSuite() {
        table_ = readJson(fs::path(SS_CONTENT_DIR) / "missions" / "missions.json");
        const std::string script = walkScript(table_, fs::path(SS_CONTENT_DIR) / "levels", labels_);
        played_ = sheettest::playScript("ss-missions-sheet", script, kWidth, kHeight);
        if (!played_.play.noWindow.empty() || !played_.play.failures.empty()) return;
        std::vector<sheet::Tile> tiles;
        for (std::size_t i = 0; i < played_.shots.size() && i < labels_.size(); ++i)
            tiles.push_back({labels_[i], played_.shots[i].picture});
        try {
            const sheet::Bitmap sheet =
                sheet::contactSheet(tiles, {.columns = 6, .thumbWidth = 240, .title = "Silent Siege: missions"});
            const fs::path out = fs::path(SS_SHEETS_OUT);
            fs::create_directories(out / "missions");
            engine::render::writePng(out / "missions-sheet.png", sheet);
            for (const sheettest::Shot& s : played_.shots)
                fs::copy_file(played_.play.dir / s.file, out / "missions" / s.file,
                              fs::copy_options::overwrite_existing);
        } catch (const std::exception& e) {
            played_.play.failures += std::string("the sheet: ") + e.what() + "\n";
        }
    }
    static void TearDownTestSuite() { offscreentest::keepIfFailed(played_.play.dir); }
    void SetUp() override {
        if (!played_.play.noWindow.empty()) GTEST_SKIP() << played_.play.noWindow;
        ASSERT_EQ(played_.play.failures, "");
    }

    // Mission m's shot of that kind ("start" or "vantage").
    static const sheet::Bitmap& shot(int m, const std::string& kind) {
        const std::string file = "m" + twoDigits(m) + "_" + kind + ".png";
        for (const sheettest::Shot& s : played_.shots)
            if (s.file == file) return s.picture;
        static sheet::Bitmap none;
        ADD_FAILURE() << "no screenshot " << file;
        return none;
    }
    static int missions() { return static_cast<int>(table_.at("missions").size()); }

    static inline json table_;
    static inline std::vector<std::string> labels_;
    static inline sheettest::Played played_;
};

TEST_F(MissionsSheet, EveryMissionIsShotTwiceAtTheWindowSize) {
    ASSERT_EQ(missions(), 20);
    ASSERT_EQ(played_.shots.size(), labels_.size());
    EXPECT_EQ(played_.shots.size(), 2u * 20 + 1);
    for (const sheettest::Shot& s : played_.shots) {
        EXPECT_EQ(s.width, kWidth) << s.file;
        EXPECT_EQ(s.picture.width, kWidth) << s.file;
        EXPECT_EQ(s.picture.height, kHeight) << s.file;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(SS_SHEETS_OUT) / "missions-sheet.png"));
}

// Each shot shows a place, not a cleared screen or a panel: no one colour fills most of it.
TEST_F(MissionsSheet, EveryShotShowsAWorld) {
    for (int m = 0; m < missions(); ++m)
        for (const char* kind : {"start", "vantage"}) {
            const double share = sheettest::largestColourShare(shot(m, kind));
            EXPECT_LT(share, 0.7) << "mission " << m + 1 << " " << kind << ": one colour fills " << share;
        }
}

// The vantage is somewhere else: from high up the view changes over a good part of the
// picture (a tenth even in the snow and fog of the mountain pass), and, the missions being
// different places, no two vantage shots look alike.
TEST_F(MissionsSheet, TheVantageDiffersFromTheStartAndBetweenMissions) {
    for (int m = 0; m < missions(); ++m)
        EXPECT_GT(sheettest::differing(shot(m, "start"), shot(m, "vantage")), 0.1) << "mission " << m + 1;
    for (int a = 0; a < missions(); ++a)
        for (int b = a + 1; b < missions(); ++b)
            EXPECT_GT(sheettest::differing(shot(a, "vantage"), shot(b, "vantage")), 0.05)
                << "missions " << a + 1 << " and " << b + 1 << " look alike from above";
}

}  // namespace
