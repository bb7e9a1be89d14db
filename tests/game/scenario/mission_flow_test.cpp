// Whole missions on the shipped scenes, from a fresh store: mission 0 played from the
// level map to the complete panel and on to the weapon screen, and a mission lost to its
// countdown. Kills arrive through the framework's death hook, as the framework reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/menus/level_selection.hpp"
#include "game/mission/level_manager.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

using scenariotest::ContentKit;

// The analytics groups joined so far, in order.
std::vector<std::string> groups(const ContentKit& k) {
    std::vector<std::string> out;
    for (const auto& e : k.analytics.events())
        if (e.name == platform::AnalyticsClient::kEventJoinGroup && !e.params.empty())
            out.push_back(e.params[0].second);
    return out;
}

int eventsNaming(const ContentKit& k, const std::string& text) {
    int n = 0;
    for (const auto& e : k.analytics.events()) {
        bool hit = e.name.find(text) != std::string::npos;
        for (const auto& [name, value] : e.params)
            hit = hit || name.find(text) != std::string::npos || value.find(text) != std::string::npos;
        n += hit;
    }
    return n;
}

bool shown(ContentKit& k, const std::string& panel) { return k.at("HUD Canvas/" + panel).activeSelf(); }

// Runs until the panel shows; the seconds that took, or -1 after `limit`.
double secondsUntilShown(ContentKit& k, const std::string& panel, double limit) {
    for (int n = 1; n * ContentKit::kStep <= limit; ++n) {
        k.frames(1);
        if (shown(k, panel)) return n * ContentKit::kStep;
    }
    return -1;
}

TEST(MissionFlow, MissionZeroFromTheLevelMapToTheCompletePanelAndOnToTheWeaponScreen) {
    ContentKit k;
    k.startIn("Level Selection");
    auto& map = *k.world.findFirst<game::LevelSelection>();
    ASSERT_TRUE(k.ui.click(&k.at("Canvas/Chapters/Chapter 1 Button")).ok());
    auto clicked = k.ui.click(map.levels.at(0).get());
    ASSERT_TRUE(clicked.ok()) << clicked.error;
    ASSERT_GT(k.secondsUntilScene("Game Play", 2), 0);
    k.frames(1);
    EXPECT_EQ(k.manager().levelNo, 0);

    // First play: the tutorial panel, then the mission panel 16 s in.
    EXPECT_TRUE(shown(k, "FTU Pannel 1"));
    k.advance(3);
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/FTU Pannel 1/Box/Ok Button")).ok());
    EXPECT_FALSE(shown(k, "FTU Pannel 1"));
    EXPECT_GT(secondsUntilShown(k, "Mission Pannel", 14), 12.5);
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Mission Pannel/Box/Start Button")).ok());
    k.advance(2);

    auto& lm = *game::LevelManager::Instance();
    const int enemies = static_cast<int>(k.at("Levels/Level 1/Enemies").children().size());
    ASSERT_EQ(enemies, lm.enemiesPerLevel[0]);
    const float before = k.manager().Money();
    // Mission 0 is won by taking the intel, not by its guards' bodies.
    for (int i = 0; i < enemies; ++i) lm.EnemyDead();
    EXPECT_LT(secondsUntilShown(k, "Level Complete Pannel", 20), 0);
    lm.LevelComplete(1);  // the use control on the intel case
    const double toPanel = secondsUntilShown(k, "Level Complete Pannel", 5);
    EXPECT_GT(toPanel, 1.9);
    EXPECT_LT(toPanel, 2.2);
    EXPECT_EQ(k.world.time().scale(), 0.0f);

    EXPECT_EQ(k.manager().Money() - before, 1000.0f);
    EXPECT_EQ(k.store.getInt(game::keys::UnlockedLevel, -1), 2);
    EXPECT_TRUE(k.store.lookup(std::string(game::keys::LevelRatingPrefix) + "0").has_value());
    auto g = groups(k);
    auto start = std::find(g.begin(), g.end(), "Level1Start");
    auto success = std::find(g.begin(), g.end(), "Level1Success");
    ASSERT_NE(start, g.end());
    ASSERT_NE(success, g.end());
    EXPECT_LT(start, success);

    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Level Complete Pannel/Box/Continue Button")).ok());
    EXPECT_EQ(k.world.time().scale(), 1.0f);
    EXPECT_GT(k.secondsUntilScene("Weapon Selection", 2), 0);
    EXPECT_EQ(k.manager().levelNo, 1);
}

TEST(MissionFlow, TheCountdownRunningOutShowsTheFailedPanelASecondLater) {
    ContentKit k;
    k.start();
    k.manager().levelNo = 2;
    k.world.loadScene("Game Play");
    k.frames(1);
    ASSERT_GT(secondsUntilShown(k, "Mission Pannel", 3), 0);
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Mission Pannel/Box/Start Button")).ok());
    auto& lm = *game::LevelManager::Instance();
    // Run to just before the limit; the mission is still on.
    k.advance(10);
    ASSERT_EQ(k.world.time().scale(), 1.0f);
    ASSERT_LT(lm.countdown->timeLeft, lm.totalTime - 10) << lm.countdown->timeLeft;
    for (int n = 0; n < 4000 && lm.countdown->timeLeft > 0.5f; ++n) k.frames(1);
    ASSERT_LE(lm.countdown->timeLeft, 0.5f);
    EXPECT_FALSE(lm.countdown->stop);
    for (int n = 0; n < 10 && !lm.countdown->stop; ++n) k.frames(1);
    ASSERT_TRUE(lm.countdown->stop) << lm.countdown->timeLeft;
    const double failedAt = k.world.time().unscaledTotal();
    EXPECT_FALSE(shown(k, "Level Fail Pannel"));
    double wait = secondsUntilShown(k, "Level Fail Pannel", 2);
    EXPECT_GE(wait, 0.875);
    EXPECT_LE(wait, 1.125);
    EXPECT_EQ(k.world.time().scale(), 0.0f);
    EXPECT_TRUE(k.audio.listenerPaused());
    EXPECT_LT(k.world.time().unscaledTotal() - failedAt, 1.25);
    k.advance(5);
    EXPECT_EQ(eventsNaming(k, "Fail"), 3);
    const auto g = groups(k);
    EXPECT_EQ(std::count(g.begin(), g.end(), "Level3Fail"), 1);
}

TEST(MissionFlow, TheFailedPanelShowsTheOfferedGunsRenderOrNoPictureAtAll) {
    struct Case {
        int mission, gun;
        const char* picture;  // nullptr: no gun offered, so no picture shown
    };
    // The renders by the weapon screen's numbers: gun1 the shotgun, gun2 the MP5, gun3 the AKM.
    const Case cases[] = {{2, 0, "gun1"}, {7, 1, nullptr}, {12, 2, "gun2"}, {16, 0, "gun3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + ", gun " + std::to_string(c.gun));
        ContentKit k;
        k.start();
        k.manager().levelNo = c.mission;
        k.manager().gunNumber = c.gun;
        k.world.loadScene("Game Play");
        k.frames(1);
        ASSERT_GT(secondsUntilShown(k, "Mission Pannel", 3), 0);
        ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Mission Pannel/Box/Start Button")).ok());
        game::LevelManager::Instance()->LevelFail(0);
        ASSERT_GT(secondsUntilShown(k, "Level Fail Pannel", 2), 0);
        auto& gun = k.at("HUD Canvas/Level Fail Pannel/Box/Gun Image");
        EXPECT_EQ(gun.activeSelf(), c.picture != nullptr);
        if (c.picture) {
            EXPECT_EQ(gun.get<engine::ui::Image>()->picture(), c.picture);
        }
    }
}

}  // namespace
