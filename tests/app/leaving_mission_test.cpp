// Every way out of a mission, played through the shipped executable: within the second the
// load waits, the player leaves the game and comes back and a watched video is reported.
// The scene asked for must still arrive, running, and the coins must be the ones earned.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;
using platform::testing::TempDir;

// The map, the weapon screen and the mission's own panel, up to play in mission index m.
std::string intoMission(int m) {
    return "setting UnlockedLevel int 8\n"
           "until-scene \"Main Menu\"\n"
           "call @GameManager GameManager LoadLevel \"Level Selection\"\n"
           "until-scene \"Level Selection\"\n"
           "call @LevelSelection LevelSelection LevelClick \"" +
           std::to_string(m) +
           "\"\n"
           "until-scene \"Weapon Selection\"\n"
           "click \"Canvas/Select Button\"\n"
           "until-scene \"Game Play\"\n"
           "advance 2.5\n"
           "click \"HUD Canvas/Mission Pannel/Box/Start Button\"\n";
}

const std::string kWon =
    "call \"Level Manager\" LevelManager LevelComplete 0\n"
    "advance 2.5\n"
    "click \"HUD Canvas/Level Complete Pannel/Box/Double Reward Button\"\n";
// A refill asked for (its video showing) just before the player leaves.
const std::string kRefillAsked = "call \"Level Manager\" LevelManager AddToRefill\n";

struct GameRun {
    std::vector<json> events;
    int exitCode = -1;

    int scenesNamed(const std::string& name) const {
        int n = 0;
        for (const json& e : events) n += e["type"] == "scene" && e["name"] == name;
        return n;
    }
    const json* last(const std::string& type) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if ((*it)["type"] == type) return &*it;
        return nullptr;
    }
};

GameRun play(const TempDir& dir, const std::string& script) {
    const auto scriptFile = dir.path() / "leave.script";
    const auto eventsFile = dir.path() / "events.jsonl";
    std::ofstream(scriptFile) << script;
    const std::string command = std::string("'") + SS_GAME + "' --headless --data-dir '" +
                                (dir.path() / "data").string() + "' --script '" + scriptFile.string() + "' --events '" +
                                eventsFile.string() + "' 2>/dev/null";
    GameRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(eventsFile);
    for (std::string line; std::getline(in, line);) run.events.push_back(json::parse(line));
    return run;
}

TEST(LeavingAMission, EveryWayOutArrivesWithTheRightCoinsWhateverHappensDuringTheLoad) {
    struct Case {
        const char* control;
        std::string before;  // from the start of the game to the moment before the control
        std::string leave;   // the control
        const char* target;
        float coins;  // 1000 to start with; a won mission index 2 pays 2000, its double 2000 more
    };
    const Case cases[] = {
        {"pause Restart", intoMission(2) + kRefillAsked + "click \"HUD Canvas/Pause Button\"\n",
         "click \"HUD Canvas/Pause Pannel/Content Holder/Box/Restart Button\"", "Game Play", 1000},
        {"pause Home", intoMission(2) + kRefillAsked + "click \"HUD Canvas/Pause Button\"\n",
         "click \"HUD Canvas/Pause Pannel/Content Holder/Box/Home Button\"", "Main Menu", 1000},
        {"upgrade offer Buy", intoMission(4) + "advance 2.5\n" + kRefillAsked,
         "click \"HUD Canvas/Upgrade Weapon Panel/Box/Buy Button\"", "Weapon Selection", 1000},
        {"fail panel Restart",
         intoMission(2) + "call \"Level Manager\" LevelManager LevelFail 0\nadvance 1.5\n" + kRefillAsked,
         "click \"HUD Canvas/Level Fail Pannel/Box/Restart Button\"", "Game Play", 1000},
        {"complete panel Continue", intoMission(2) + kWon,
         "click \"HUD Canvas/Level Complete Pannel/Box/Continue Button\"", "Weapon Selection", 5000},
        {"complete panel Next", intoMission(2) + kWon, "call \"Level Manager\" LevelManager Next", "Game Play", 5000},
        {"complete panel Home", intoMission(2) + kWon, "click \"HUD Canvas/Level Complete Pannel/Box/Home Button\"",
         "Main Menu", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        TempDir dir;
        const std::string target = c.target;
        const GameRun run = play(dir, c.before + c.leave +
                                          "\nframes 20\nfocus lost\nadvance 0.3\nfocus gained\nad earn\n"
                                          "advance 1.2\nstate\n"
                                          "inspect \"GameManager/Overlay Canvas/Loading Panel\"\n"
                                          "expect-setting Money " +
                                          std::to_string(static_cast<int>(c.coins)) + "\n");
        for (const json& e : run.events)
            if (e["type"] == "error") ADD_FAILURE() << e.dump();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.scenesNamed(target), 2) << "the target was passed through once on the way in";
        const json* state = run.last("state");
        const json* loadingPanel = run.last("inspect");
        ASSERT_TRUE(state && loadingPanel);
        EXPECT_EQ((*loadingPanel)["active"], false);
        EXPECT_EQ((*state)["scene"], target);
        EXPECT_EQ((*state)["timeScale"], 1);
        EXPECT_EQ((*state)["listenerPaused"], false);
    }
}

}  // namespace

namespace {

// The menus stop their sound while the player is away; a mission that arrived meanwhile
// must not keep it stopped once they are back.
TEST(LeavingAMission, SoundStoppedInTheMenusComesBackInTheMissionThatArrivedMeanwhile) {
    TempDir dir;
    const GameRun run = play(dir,
                             "until-scene \"Main Menu\"\n"
                             "call @GameManager GameManager LoadLevel \"Level Selection\"\n"
                             "until-scene \"Level Selection\"\n"
                             "call @LevelSelection LevelSelection LevelClick \"2\"\n"
                             "until-scene \"Weapon Selection\"\n"
                             "click \"Canvas/Select Button\"\n"
                             "focus lost\n"
                             "state\n"
                             "until-scene \"Game Play\"\n"
                             "focus gained\n"
                             "state\n");
    EXPECT_EQ(run.exitCode, 0);
    std::vector<json> states;
    for (const json& e : run.events)
        if (e["type"] == "state") states.push_back(e);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]["listenerPaused"], true);
    EXPECT_EQ(states[1]["scene"], "Game Play");
    EXPECT_EQ(states[1]["listenerPaused"], false);
}

}  // namespace

namespace {

// The layout as a script sees it: where a control is on the screen, whether it shows, and
// whether something drawn over it hides it from a player.
TEST(RectCommand, SaysWhereAControlIsAndWhetherItIsCovered) {
    TempDir dir;
    const GameRun run = play(dir,
                             "until-scene \"Main Menu\"\n"
                             "rect \"Canvas/Play Button\"\n"
                             "click \"Canvas/Top Bar/Settings Button\"\n"
                             "rect \"Canvas/Play Button\"\n"
                             "call @GameManager GameManager LoadLevel \"Level Selection\"\n"
                             "until-scene \"Level Selection\"\n"
                             "click \"Canvas/Chapters/Chapter 1 Button\"\n"
                             "rect \"Canvas/Map/Level Strip/Level 1\"\n"
                             "rect \"Canvas/Map/Level Strip/Level 20\"\n");
    EXPECT_EQ(run.exitCode, 0);
    std::vector<json> rects;
    for (const json& e : run.events)
        if (e["type"] == "rect") rects.push_back(e);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0]["covered"], false);
    EXPECT_EQ(rects[0]["visible"], true);
    EXPECT_GT(rects[0]["width"].get<float>(), 0);
    EXPECT_EQ(rects[1]["covered"], true) << "under the settings panel";
    EXPECT_EQ(rects[2]["covered"], false) << "clear of the scroll arrow";
    EXPECT_EQ(rects[2]["visible"], true);
    EXPECT_EQ(rects[3]["visible"], false) << "off the screen until the strip scrolls";
}

}  // namespace

namespace {

// A title grown to many lines spills over the top bar's numbers: the layout check names
// each label whose text it now covers, and only those.
TEST(LayoutCheckCommand, NamesTheLabelsWhoseTextsOverlap) {
    TempDir dir;
    std::string words;
    for (int i = 0; i < 40; ++i) words += " MISSION";
    const GameRun run = play(dir,
                             "until-scene \"Main Menu\"\n"
                             "layout-check\n"
                             "call \"Canvas/Title\" Label SetText \"" +
                                 words.substr(1) +
                                 "\"\n"
                                 "layout-check\n");
    EXPECT_EQ(run.exitCode, 0);
    std::vector<json> checks;
    for (const json& e : run.events)
        if (e["type"] == "layout") checks.push_back(e);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]["problems"], json::array()) << "the shipped menu";
    std::vector<std::string> overlapping;
    for (const std::string p : checks[1]["problems"])
        if (p.find("overlaps the text of label 'Canvas/Title'") != std::string::npos)
            overlapping.push_back(p.substr(0, p.find("' (") + 1));
    EXPECT_EQ(overlapping, (std::vector<std::string>{"label 'Canvas/Top Bar/Energy/Energy Text'",
                                                     "label 'Canvas/Top Bar/Coins/Coins Text'"}));
}

}  // namespace
