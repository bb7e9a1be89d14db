// The mission table (content/missions/missions.json) against the two scenes written from
// it: the level map's buttons and chapter headings, and the mission controller's lists. A
// mission the map offers and the controller does not know, or a statement or kill target
// that drifted, shows here by mission.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/scene_kinds.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "game/menus/level_selection.hpp"
#include "game/mission/level_manager.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

nlohmann::json table() {
    std::ifstream in(std::string(SS_CONTENT_DIR) + "/missions/missions.json");
    return nlohmann::json::parse(in);
}

std::string labelText(engine::SceneObject& o) {
    auto* label = o.get<engine::ui::Label>();
    return label ? label->text : "(no label)";
}

TEST(MissionTable, TheLevelMapOffersEveryRowAsItsOwnButtonUnderItsChapter) {
    const nlohmann::json t = table();
    const auto& rows = t["missions"];
    scenariotest::ContentKit k;
    k.startIn("Level Selection");
    auto& map = *k.at("Screen").get<game::LevelSelection>();
    ASSERT_EQ(map.levels.size(), rows.size());
    for (std::size_t m = 0; m < rows.size(); ++m) {
        SCOPED_TRACE("mission index " + std::to_string(m));
        engine::SceneObject* button = map.levels[m].get();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parent(), &map.levelsParent->object());
        const auto& targets = button->get<engine::ui::Button>()->clickTargets();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].operation, "LevelClick");
        EXPECT_EQ(targets[0].arg.text, std::to_string(m));
        EXPECT_EQ(labelText(*button->findChild("Number")), std::to_string(m + 1));
    }
    // Each chapter's heading spans exactly the rows that name it.
    for (int c = 1; c <= 2; ++c) {
        int first = 0, last = 0;
        for (std::size_t m = 0; m < rows.size(); ++m)
            if (rows[m]["chapter"] == c) {
                if (!first) first = static_cast<int>(m) + 1;
                last = static_cast<int>(m) + 1;
            }
        const std::string title =
            "Chapter " + std::to_string(c) + ": " + t["chapters"][c - 1]["title"].get<std::string>();
        EXPECT_EQ(labelText(k.at("Canvas/Chapter " + std::to_string(c) + " Levels/Heading")),
                  title + " (Levels " + std::to_string(first) + " to " + std::to_string(last) + ")");
        EXPECT_EQ(labelText(k.at("Canvas/Chapters/Chapter " + std::to_string(c) + " Button/Caption")), title);
    }
    // The last button ends inside the strip, so scrolling to the far end shows it whole.
    auto* last = map.levels.back()->get<engine::ui::RectLayout>();
    EXPECT_LE(last->anchoredPosition.x + last->sizeDelta.x, map.levelsParent->rectWidth());
}

TEST(MissionTable, TheControllerHasEveryRowsRootStatementKillTargetAndGoal) {
    const nlohmann::json t = table();
    const auto& rows = t["missions"];
    scenariotest::ContentKit k;
    k.startIn("Game Play");
    auto& lm = *k.at("Level Manager").get<game::LevelManager>();
    ASSERT_EQ(lm.levels.size(), rows.size());
    ASSERT_EQ(lm.missionStatements.size(), rows.size());
    ASSERT_EQ(lm.enemiesPerLevel.size(), rows.size());
    ASSERT_EQ(lm.missionGoals.size(), rows.size());
    EXPECT_EQ(lm.totalTime, t["totalTime"].get<float>());
    for (std::size_t m = 0; m < rows.size(); ++m) {
        SCOPED_TRACE("mission index " + std::to_string(m));
        ASSERT_NE(lm.levels[m].get(), nullptr);
        EXPECT_EQ(lm.levels[m]->name(), "Level " + std::to_string(m + 1));
        EXPECT_EQ(lm.missionStatements[m], rows[m]["statement"].get<std::string>());
        EXPECT_EQ(lm.enemiesPerLevel[m], rows[m]["kills"].get<int>());
        EXPECT_EQ(lm.missionGoals[m], rows[m].value("goal", std::string()));
    }
}

// Each mission brings its own light: with mission m chosen, the scene's settings are the
// ones under its root, one sun shines, and no two missions share sky, ambient, fog and sun.
TEST(MissionLooks, EachMissionIsLitByItsOwnLookAndNoTwoAreAlike) {
    const std::size_t missions = table()["missions"].size();
    std::set<std::vector<float>> looks;
    scenariotest::ContentKit k;
    k.start();
    for (std::size_t m = 0; m < missions; ++m) {
        SCOPED_TRACE("mission index " + std::to_string(m));
        k.manager().levelNo = static_cast<int>(m);
        k.world.loadScene("Game Play");
        k.frames(1);
        engine::render::RenderSettings* look = engine::render::RenderSettings::find(k.world);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->object().path(), "Levels/Level " + std::to_string(m + 1) + "/Look");
        std::vector<engine::render::Light*> suns;
        for (auto* l : k.world.findAll<engine::render::Light>())
            if (l->isActiveAndEnabled()) suns.push_back(l);
        ASSERT_EQ(suns.size(), 1u);
        EXPECT_EQ(suns[0]->object().parent(), &look->object());
        const engine::Color a = look->ambientColor, s = look->skyColor, f = look->fogColor;
        const engine::Vec3 r = suns[0]->object().rotation().toEuler();
        looks.insert({a.r, a.g, a.b, s.r, s.g, s.b, look->fog ? f.r : -1, look->fog ? look->fogDensity : -1,
                      suns[0]->intensity, r.x, r.y, r.z});
    }
    EXPECT_EQ(looks.size(), missions);
}

}  // namespace
