// The mission map: locks, stars, the strip's scroll and where a mission leads.

#include <cmath>
#include <vector>

#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/level_selection.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

std::string levelPath(int mission) { return "Canvas/Map/Level Strip/Level " + std::to_string(mission + 1); }

int shinyStars(MenuKit& k, int mission) {
    int n = 0;
    for (int slot = 0; slot < 3; ++slot)
        n += k.at(levelPath(mission)).child(slot)->get<engine::ui::Image>()->picture() == "starShiny" ? 1 : 0;
    return n;
}

float stripX(MenuKit& k) { return k.get<engine::ui::RectLayout>("Canvas/Map/Level Strip").anchoredPosition.x; }

TEST(LevelStars, ThresholdsAreInclusiveAtTheBottom) {
    const std::pair<float, int> cases[] = {{100, 3}, {75, 3},     {74.99f, 2}, {50, 2}, {49.99f, 1},
                                           {25, 1},  {24.99f, 0}, {0, 0},      {-5, 0}};
    for (auto [rating, stars] : cases) EXPECT_EQ(game::starsForRating(rating), stars) << rating;
}

TEST(LevelStrip, ScrollsOneLthOfTheOverhangPerUnlockedMission) {
    const std::pair<int, float> cases[] = {{1, 0},      {2, -100},   {5, -400}, {17, -1600}, {18, -2000},
                                           {20, -2000}, {40, -2000}, {0, 0},    {-3, 0}};
    for (auto [unlocked, x] : cases) EXPECT_EQ(game::stripScrollX(3280, 1280, 20, unlocked), x) << unlocked;
    // Single precision, in the order difference, division, product: 1000 / 3 * 2 rounds as float.
    EXPECT_EQ(game::stripScrollX(2280, 1280, 3, 3), -((1000.0f / 3.0f) * 2.0f));
}

TEST(LevelSelection, TheFirstVisitUnlocksTheFirstMissionOnly) {
    MenuKit k;
    k.open("Level Selection");
    EXPECT_EQ(k.store.getInt("UnlockedLevel", -1), 1);
    EXPECT_EQ(k.get<game::LevelSelection>("Screen").unlockLevelNum, 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(k.interactable(levelPath(i)), i == 0) << i;
        EXPECT_EQ(shinyStars(k, i), 0) << i;
    }
    EXPECT_EQ(stripX(k), 0);
    EXPECT_TRUE(k.shown("Canvas/Banner"));
    const auto errors = k.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("New level unlocked 1")), 1);
}

TEST(LevelSelection, UnlockedMissionsShowTheStarsOfTheirRatings) {
    MenuKit k;
    k.store.setInt("UnlockedLevel", 7);
    const float ratings[] = {75, 74.99f, 50, 49.99f, 25, 24.99f, 0};
    for (int i = 0; i < 7; ++i) k.store.setFloat("Level Rating" + std::to_string(i), ratings[i]);
    k.store.setFloat("Level Rating7", 100);  // locked: not looked at
    k.open("Level Selection");
    const int stars[] = {3, 2, 2, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shinyStars(k, i), stars[i]) << i;
    EXPECT_TRUE(k.interactable(levelPath(6)));
    EXPECT_FALSE(k.interactable(levelPath(7)));
    EXPECT_EQ(k.store.getInt("UnlockedLevel", -1), 7);
}

TEST(LevelSelection, TheShippedStripScrollsTowardTheLastUnlockedMission) {
    // The shipped strip is 2150 wider than the reference width of its canvas.
    const std::pair<int, float> cases[] = {{5, -430}, {17, -1720}, {18, -2150}, {20, -2150}};
    for (auto [unlocked, x] : cases) {
        MenuKit k;
        k.store.setInt("UnlockedLevel", unlocked);
        k.open("Level Selection");
        EXPECT_EQ(stripX(k), x) << unlocked;
        EXPECT_EQ(k.get<engine::ui::RectLayout>("Canvas/Map/Level Strip").anchoredPosition.y, 0);
    }
}

TEST(LevelSelection, MoreUnlocksThanButtonsOpenEveryButtonAndNothingPast) {
    MenuKit k;
    k.store.setInt("UnlockedLevel", 50);
    for (int i = 0; i < 50; ++i) k.store.setFloat("Level Rating" + std::to_string(i), 80);
    k.open("Level Selection");
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(k.interactable(levelPath(i))) << i;
    EXPECT_EQ(shinyStars(k, 19), 3);
    EXPECT_EQ(stripX(k), -2150);
}

TEST(LevelSelection, AClickStoresTheMissionAndLoadsItsScene) {
    struct Case {
        const char* lvl;
        int levelNo;
        const char* scene;
    };
    const Case cases[] = {{"0", 0, "Game Play"},
                          {"9", 9, "Starting CutScene"},
                          {"1", 1, "Weapon Selection"},
                          {"19", 19, "Weapon Selection"}};
    for (const Case& c : cases) {
        MenuKit k;
        k.open("Level Selection");
        k.scenesAsked.clear();
        k.get<game::LevelSelection>("Screen").LevelClick(c.lvl);
        EXPECT_EQ(k.manager().levelNo, c.levelNo);
        EXPECT_TRUE(k.loadingShown());
        k.advance(1.125);
        EXPECT_EQ(k.scenesAsked, std::vector<std::string>{c.scene}) << c.lvl;
        // Choosing spends nothing.
        EXPECT_FLOAT_EQ(k.store.getFloat("Money", 0), 1000);
        EXPECT_EQ(k.store.getInt("TotalEnergy", 0), 10);
    }
}

TEST(LevelSelection, ANumberThatIsNotAMissionLoadsNothing) {
    MenuKit k;
    k.open("Level Selection");
    k.scenesAsked.clear();
    k.manager().levelNo = 4;
    k.logs.clear();
    // Not a number, or one without a button on the map (a call from a script can pass any).
    const std::vector<std::string> bad = {"", "two", "3a", " 3", "-1", "20", "2147483647", "99999999999"};
    for (const std::string& lvl : bad) k.get<game::LevelSelection>("Screen").LevelClick(lvl);
    std::vector<std::string> said;
    for (const std::string& lvl : bad)
        said.push_back("LevelSelection.LevelClick: '" + lvl + "' is not a mission on this map");
    EXPECT_EQ(k.errors(), said);
    k.advance(1.5);
    EXPECT_EQ(k.scenesAsked, std::vector<std::string>{});
    EXPECT_EQ(k.manager().levelNo, 4);
}

TEST(LevelSelection, ALockedMissionCannotBeClickedAndAnOpenOneCanOnceItsChapterIsChosen) {
    MenuKit k;
    k.open("Level Selection");
    // The chapter chooser covers the map until a chapter is chosen.
    EXPECT_FALSE(k.ui.click(&k.at(levelPath(0))).ok());
    k.click("Canvas/Chapters/Chapter 1 Button");
    auto refused = k.ui.click(&k.at(levelPath(1)));
    EXPECT_NE(refused.error.find("not interactable"), std::string::npos) << refused.error;
    k.click(levelPath(0));
    EXPECT_EQ(k.manager().levelNo, 0);
}

TEST(LevelSelection, AChapterButtonReplacesTheChooserWithItsPage) {
    const std::pair<int, const char*> cases[] = {{1, "Canvas/Chapter 1 Levels"},
                                                 {2, "Canvas/Chapter 2 Levels"},
                                                 {0, "Canvas/Chapter 2 Levels"},
                                                 {7, "Canvas/Chapter 2 Levels"}};
    for (auto [lvl, page] : cases) {
        MenuKit k;
        k.open("Level Selection");
        ASSERT_TRUE(k.shown("Canvas/Chapters"));
        k.get<game::LevelSelection>("Screen").ChapterClick(lvl);
        EXPECT_FALSE(k.shown("Canvas/Chapters"));
        EXPECT_TRUE(k.shown(page)) << lvl;
        const char* other =
            std::string(page) == "Canvas/Chapter 1 Levels" ? "Canvas/Chapter 2 Levels" : "Canvas/Chapter 1 Levels";
        EXPECT_FALSE(k.shown(other)) << lvl;
    }
    // The layout leads back from a page to the chooser.
    MenuKit k;
    k.open("Level Selection");
    k.click("Canvas/Chapters/Chapter 2 Button");
    k.click("Canvas/Chapter 2 Levels/Chapters Button");
    EXPECT_TRUE(k.shown("Canvas/Chapters"));
    EXPECT_FALSE(k.shown("Canvas/Chapter 2 Levels"));
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

TEST(LevelSelection, TheArrowsReachEveryMissionAndStopAtTheEnds) {
    MenuKit k;
    k.store.setInt("UnlockedLevel", 5);
    k.open("Level Selection");
    k.click("Canvas/Chapters/Chapter 1 Button");
    ASSERT_EQ(stripX(k), -430);
    k.click("Canvas/Map/Scroll Left Button");
    EXPECT_EQ(stripX(k), 0);
    const float expected[] = {-656, -1312, -1968, -2150, -2150};
    for (float x : expected) {
        k.click("Canvas/Map/Scroll Right Button");
        EXPECT_EQ(stripX(k), x);
    }
    k.get<game::LevelSelection>("Screen").ScrollStrip(std::nanf(""));
    EXPECT_EQ(stripX(k), -2150);
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// Each chapter's page shows its own missions: the newest one when it is in that chapter, else
// the chapter's first; and no arrow lies over a mission button at either end of the strip.
TEST(LevelSelection, AChapterPageShowsItsOwnMissionsAndTheArrowsCoverNone) {
    struct Case {
        int unlocked;
        const char* chapter;
        int firstShown;  // mission index expected at the strip's start position
        float x;
    };
    const Case cases[] = {
        {1, "Canvas/Chapters/Chapter 1 Button", 0, 0},
        {2, "Canvas/Chapters/Chapter 2 Button", 10, -1640},
        {15, "Canvas/Chapters/Chapter 2 Button", -1, -1505},  // stays on the newest, mission 15
        {15, "Canvas/Chapters/Chapter 1 Button", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chapter) + " with " + std::to_string(c.unlocked) + " unlocked");
        MenuKit k;
        k.store.setInt("UnlockedLevel", c.unlocked);
        k.open("Level Selection");
        k.click(c.chapter);
        EXPECT_EQ(stripX(k), c.x);
        if (c.firstShown >= 0 && c.firstShown < c.unlocked) k.click(levelPath(c.firstShown));
    }
    {
        // Chapter 2's page, then back to chapter 1's: the newest mission shows again.
        MenuKit k;
        k.store.setInt("UnlockedLevel", 2);
        k.open("Level Selection");
        k.click("Canvas/Chapters/Chapter 2 Button");
        k.click("Canvas/Chapter 2 Levels/Chapters Button");
        k.click("Canvas/Chapters/Chapter 1 Button");
        EXPECT_EQ(stripX(k), -107.5f);
        k.click(levelPath(1));
    }
    MenuKit k;
    k.store.setInt("UnlockedLevel", 20);
    k.open("Level Selection");
    k.click("Canvas/Chapters/Chapter 1 Button");
    for (int i = 0; i < 5; ++i) k.click("Canvas/Map/Scroll Left Button");
    k.click(levelPath(0));  // under the left arrow before
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// The missions a page shows, in order, from the strip's current place.
std::vector<int> shownMissions(MenuKit& k) {
    std::vector<int> shown;
    for (int i = 0; i < 20; ++i)
        if (k.shown(levelPath(i))) shown.push_back(i);
    return shown;
}

// A page shows whole missions only: on the screen, and clear of both arrows' touch targets,
// whatever the phone's shape; the arrows still bring every mission onto some page, where a
// tap on it reaches it.
TEST(LevelSelection, EveryPageShowsWholeMissionsOnEveryShapeAndTheArrowsReachThemAll) {
    const engine::ui::Vec2 shapes[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {2340, 1080}};
    for (engine::ui::Vec2 screen : shapes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
        MenuKit k;
        k.ui.setScreenSize(screen);
        k.store.setInt("UnlockedLevel", 20);
        k.open("Level Selection");
        k.click("Canvas/Chapters/Chapter 1 Button");
        for (int i = 0; i < 8; ++i) k.click("Canvas/Map/Scroll Left Button");
        const engine::ui::Rect map = engine::ui::screenRectOf(k.at("Canvas/Map"), screen);
        const engine::ui::Rect left =
            engine::ui::touchTarget(engine::ui::screenRectOf(k.at("Canvas/Map/Scroll Left Button"), screen), screen);
        const engine::ui::Rect right =
            engine::ui::touchTarget(engine::ui::screenRectOf(k.at("Canvas/Map/Scroll Right Button"), screen), screen);
        const engine::ui::Rect rightDrawn = engine::ui::screenRectOf(k.at("Canvas/Map/Scroll Right Button"), screen);
        EXPECT_LE(rightDrawn.right(), map.right() + 0.5f) << "the right arrow is on the map";
        EXPECT_LE(map.right(), screen.x + 0.5f) << "the map is on the screen";
        std::vector<bool> seen(20, false);
        for (int page = 0; page < 10; ++page) {
            const std::vector<int> shown = shownMissions(k);
            ASSERT_FALSE(shown.empty()) << "page " << page;
            for (std::size_t n = 1; n < shown.size(); ++n) EXPECT_EQ(shown[n], shown[n - 1] + 1) << "a gap";
            for (int i : shown) {
                const engine::ui::Rect r = engine::ui::screenRectOf(k.at(levelPath(i)), screen);
                EXPECT_GE(r.x + 0.5f, left.right()) << i << " under the left arrow";
                EXPECT_LE(r.right() - 0.5f, right.x) << i << " under the right arrow";
                EXPECT_EQ(k.ui.objectAt(r.center()), &k.at(levelPath(i))) << i;
                seen[static_cast<std::size_t>(i)] = true;
            }
            k.click("Canvas/Map/Scroll Right Button");
        }
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(seen[static_cast<std::size_t>(i)]) << i << " is on no page";
        // The widest phone shows more missions a page than the 16:9 one, the 4:3 one fewer.
        k.click("Canvas/Map/Scroll Left Button");
        const std::size_t perPage = shownMissions(k).size();
        if (screen.x == 2400) {
            EXPECT_GT(perPage, 6u);
        }
        if (screen.x == 1024) {
            EXPECT_LT(perPage, 6u);
        }
    }
}

TEST(LevelSelection, APageHidesTheMissionsPartlyUnderAnArrow) {
    // 16:9: the strip's start for mission 2 puts mission 1 under the left arrow and mission 8
    // under the right one; at its far end missions 15 to 20 show.
    const std::pair<int, std::vector<int>> cases[] = {{2, {1, 2, 3, 4, 5, 6}}, {20, {14, 15, 16, 17, 18, 19}}};
    for (const auto& [unlocked, missions] : cases) {
        MenuKit k;
        k.store.setInt("UnlockedLevel", unlocked);
        k.open("Level Selection");
        k.click(unlocked > 10 ? "Canvas/Chapters/Chapter 2 Button" : "Canvas/Chapters/Chapter 1 Button");
        EXPECT_EQ(shownMissions(k), missions) << unlocked;
    }
}

TEST(LevelSelection, ThePageFollowsTheScreenWhenItChanges) {
    MenuKit k;
    k.store.setInt("UnlockedLevel", 20);
    k.open("Level Selection");
    k.click("Canvas/Chapters/Chapter 2 Button");
    ASSERT_TRUE(k.shown(levelPath(19)));
    k.ui.setScreenSize({1024, 768});
    k.frames(1);
    // A narrower map: the far end moves on, so the last mission still shows, whole.
    EXPECT_EQ(stripX(k), 960 - 3430);
    EXPECT_TRUE(k.shown(levelPath(19)));
    EXPECT_FALSE(k.shown(levelPath(15)));
    k.click(levelPath(19));
}

}  // namespace
}  // namespace menutest
