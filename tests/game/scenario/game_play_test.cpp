// The "Game Play" scene on the shipped content, with the real mission controller: every
// mission root laid out as the controller addresses it, every mission starting cleanly,
// and the intros of the long-waiting missions holding the controls until they end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/anim/model.hpp"
#include "engine/handle.hpp"
#include "fps/enemy.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/call_target.hpp"
#include "game/mission/level_manager.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

struct MissionKit : scenariotest::ContentKit {
    // Into "Game Play" with mission m selected, through its first frame.
    void play(int m) {
        start();
        manager().levelNo = m;
        world.loadScene("Game Play");
        frames(1);
    }
    engine::SceneObject& root(int m) { return *at("Levels").child(m); }
    bool missionPanelShown() { return at("HUD Canvas/Mission Pannel").activeSelf(); }
};

TEST(GamePlayScene, EveryMissionRootHasTheLayoutTheControllerAddresses) {
    MissionKit k;
    k.play(0);
    auto& lm = *k.at("Level Manager").get<game::LevelManager>();
    ASSERT_EQ(lm.levels.size(), 20u);
    ASSERT_EQ(lm.missionStatements.size(), 20u);
    ASSERT_EQ(lm.enemiesPerLevel.size(), 20u);
    EXPECT_EQ(lm.upgradeWeaponTextStrings.size(), 4u);
    EXPECT_EQ(lm.missionObjs.size(), 4u);
    EXPECT_EQ(lm.enemyTemplates.size(), 2u);
    for (int m = 0; m < 20; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        engine::SceneObject& root = *lm.levels[m];
        EXPECT_EQ(root.name(), "Level " + std::to_string(m + 1));
        EXPECT_EQ(root.activeSelf(), m == 0);  // the rest stay as the scene has them
        ASSERT_GE(root.children().size(), 7u);
        EXPECT_EQ(root.child(0)->name(), "Start Point");
        EXPECT_EQ(root.child(6)->name(), "Hazards");
        EXPECT_FALSE(lm.missionStatements[m].empty());
        // Winnable by kills: placed enemies make the target, except where they come at run time.
        const bool spawned = m == 11 || m == 12 || m == 15;
        EXPECT_EQ(root.child(2)->children().size(), spawned ? 0u : static_cast<size_t>(lm.enemiesPerLevel[m]));
        engine::SceneObject& zones = *root.child(5);
        ASSERT_FALSE(zones.children().empty());
        for (engine::SceneObject* z : zones.children()) {
            EXPECT_EQ(z->tag(), "range");
            auto* c = z->get<engine::physics::BoxCollider>();
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->isTrigger);
        }
    }
    // The bomb spawner draws from five points; the lift carries every spawn of 11 and 12.
    EXPECT_GE(lm.levels[15]->child(3)->children().size(), 5u);
    EXPECT_GE(static_cast<int>(lm.lift->children().size()), std::max(lm.enemiesPerLevel[11], lm.enemiesPerLevel[12]));
    auto& lift = *lm.lift->get<engine::anim::Animator>();
    for (const char* p : {"LiftUpToDown", "Down", "Up"}) EXPECT_TRUE(lift.hasParameter(p)) << p;
}

void eachObject(engine::SceneObject& o, const std::function<void(engine::SceneObject&)>& f) {
    f(o);
    for (engine::SceneObject* c : o.children()) eachObject(*c, f);
}

// Panels hidden at the start are checked too: every control calls what exists.
TEST(GamePlayScene, EveryControlCallsAnOperationThatExists) {
    MissionKit k;
    k.play(0);
    int buttons = 0;
    for (engine::SceneObject* r : k.world.roots())
        eachObject(*r, [&](engine::SceneObject& o) {
            auto* b = o.get<engine::ui::Button>();
            if (!b) return;
            ++buttons;
            EXPECT_FALSE(b->clickTargets().empty()) << o.path();
            for (const auto& t : b->clickTargets())
                EXPECT_EQ(engine::ui::checkCallTarget(o, t, engine::Arg::Kind::None), "") << o.path();
        });
    EXPECT_GT(buttons, 20);
}

// Every mission starts, shows its panel, is started by the player's control and runs on,
// without one error line.
class EveryMission : public testing::TestWithParam<int> {};

TEST_P(EveryMission, StartsAndRunsWithoutAnError) {
    const int m = GetParam();
    MissionKit k;
    k.play(m);
    EXPECT_TRUE(k.root(m).activeSelf());
    EXPECT_FALSE(k.loadingShown());
    k.advance(18.25);
    ASSERT_TRUE(k.missionPanelShown());
    EXPECT_EQ(k.world.time().scale(), 0.0f);
    ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Mission Pannel/Box/Start Button")).ok());
    // From mission 4 on, gun 0 brings the upgrade suggestion 2 s later; the player closes it.
    k.advance(2.25);
    const bool suggested = m > 3 && m != 17;
    EXPECT_EQ(k.at("HUD Canvas/Upgrade Weapon Panel").activeSelf(), suggested);
    if (suggested) {
        ASSERT_TRUE(k.ui.click(&k.at("HUD Canvas/Upgrade Weapon Panel/Box/Close Button")).ok());
    }
    k.advance(6);
    for (const std::string& e : k.errorLines())
        if (e.rfind("Phase ", 0) != 0 && e != "InMissionActive") ADD_FAILURE() << e;
    // The lift brings its missions' enemies down 6 s in, under the root's child 2.
    if (m == 11 || m == 12) {
        EXPECT_EQ(static_cast<int>(k.root(m).child(2)->children().size()),
                  game::LevelManager::Instance()->enemiesPerLevel[m]);
    }
    // The gun comes 3 s in, except in the two stealth missions.
    EXPECT_EQ(k.framework.handedOver.size(), (m == 0 || m == 17) ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Missions, EveryMission, testing::Range(0, 20));

// The intros of the long-waiting missions: where they sit in the root and when they let go.
struct Intro {
    int mission;
    int child;
    double length;  // seconds until the block is lifted, before the mission panel
    double wait;    // the mission's start delay
};

class GamePlayIntro : public testing::TestWithParam<Intro> {};

TEST_P(GamePlayIntro, BlocksInputFromItsFirstFrameUntilItsAnimationEnds) {
    const Intro in = GetParam();
    MissionKit k;
    k.play(in.mission);
    engine::SceneObject& intro = *k.root(in.mission).child(in.child);
    ASSERT_EQ(intro.name(), "Intro CutScene");
    EXPECT_TRUE(intro.activeSelf());
    k.frames(1);
    EXPECT_TRUE(k.blockShown());
    k.advance(in.length - 0.25);
    EXPECT_TRUE(k.blockShown());
    EXPECT_TRUE(intro.activeSelf());
    k.advance(0.25);
    EXPECT_FALSE(k.blockShown());
    EXPECT_FALSE(intro.activeSelf());
    EXPECT_FALSE(k.missionPanelShown());
    k.advance(in.wait - in.length);
    EXPECT_TRUE(k.missionPanelShown());
}

INSTANTIATE_TEST_SUITE_P(Missions, GamePlayIntro,
                         testing::Values(Intro{5, 4, 17.5, 18}, Intro{11, 3, 9.25, 9.6}, Intro{15, 4, 17.5, 18}),
                         [](const auto& info) { return "Mission" + std::to_string(info.param.mission); });

}  // namespace

namespace {

TEST(GamePlayEnemies, AKilledSoldierLeavesItsModelPlayingADeathThatStaysWhereItFell) {
    MissionKit k;
    k.play(0);
    k.advance(1);
    engine::SceneObject& enemies = k.at("Levels/Level 1/Enemies");
    const std::size_t before = enemies.children().size();
    engine::SceneObject& enemy = *enemies.child(0);
    const engine::Vec3 at = enemy.position();
    auto* body = enemy.get<fps::EnemyBodyReceiver>();
    ASSERT_NE(body, nullptr);
    const std::string asset = enemy.get<engine::anim::Model>()->asset;
    const engine::Ref<engine::SceneObject> killed(enemy);
    body->DieNow();
    k.frames(1);

    ASSERT_TRUE(killed);
    EXPECT_FALSE(killed->activeSelf()) << "the enemy is switched off at once";
    EXPECT_TRUE(killed->get<fps::EnemyBodyReceiver>()->dead);
    EXPECT_EQ(enemies.children().size(), before + 1) << "its body beside it";
    engine::SceneObject* dead = enemies.findChild("Dead Enemy");
    ASSERT_NE(dead, nullptr);
    EXPECT_FLOAT_EQ(dead->position().x, at.x);
    EXPECT_FLOAT_EQ(dead->position().z, at.z);
    EXPECT_EQ(dead->get<fps::EnemyAI>(), nullptr) << "a body thinks no more";
    auto* model = dead->get<engine::anim::Model>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->asset, asset) << "the same soldier lies there";
    EXPECT_EQ(model->playing.rfind("death", 0), 0u) << model->playing;

    const engine::Ref<engine::SceneObject> corpse(*dead);
    k.advance(10);
    EXPECT_FALSE(killed) << "the switched-off enemy is removed after its removeAfter";
    EXPECT_TRUE(corpse) << "the body stays";
    EXPECT_EQ(model->playing.rfind("death", 0), 0u) << "holding its last pose, not back to idle";
    for (const std::string& e : k.errorLines())
        if (e.rfind("Phase ", 0) != 0 && e != "InMissionActive") ADD_FAILURE() << e;
}

}  // namespace
