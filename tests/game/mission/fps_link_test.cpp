// The mission controller over the real shooter framework: its port and the framework's
// hooks back into it, on the fixture scene with framework parts added in code.

#include "engine/world.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_list.hpp"
#include "game/mission/fps_mission_framework.hpp"
#include "game/game_state/saved_keys.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

struct FpsLink : ::testing::Test {
    MissionKit k;
    void SetUp() override {
        fps::registerKinds(k.world.types());
        k.world.services().set<game::MissionFramework>(nullptr);  // the controller brings the real one
        k.store.setInt(game::keys::gunUnlocked(1), 2);
        k.play(2, 1);
        engine::SceneObject& weapons = k.at("Weapons");
        k.world.create("Torch", &weapons).add<fps::Torch>().slot = fps::kTorchSlot;
        k.world.create("Gun 1", &weapons).add<fps::Gun>().slot = fps::gunSlot(1);
        weapons.add<fps::WeaponList>();
    }
    fps::EnemyBodyReceiver& enemy(const std::string& name) {
        engine::SceneObject& o = k.world.create(name, &k.at("Missions/Mission 2/Props"));
        o.add<fps::EnemyAI>();
        return o.add<fps::EnemyBodyReceiver>();
    }
    fps::WeaponList& list() { return *k.at("Weapons").get<fps::WeaponList>(); }
};

TEST_F(FpsLink, TheSelectedGunIsOwnedAndDrawnASecondAfterTheStartControl) {
    EXPECT_NE(dynamic_cast<game::FpsMissionFramework*>(game::MissionFramework::of(k.world)), nullptr);
    k.untilMissionPanel();
    k.lm().MissionStart();
    k.advance(1);
    EXPECT_TRUE(list().weapon(21)->owned);
    EXPECT_EQ(list().currentSlot, 21);
    EXPECT_FALSE(list().weapon(14)->owned);
}

TEST_F(FpsLink, DetectionSetsTheLiveEnemiesHuntingAndDeathsAreCountedThroughTheHook) {
    enemy("Guard 1");
    enemy("Guard 2");
    k.frames(1);
    k.lm().Detected();
    EXPECT_EQ(k.count("all enemies 2"), 1);
    for (auto* ai : fps::findEnemyAIs(k.world)) EXPECT_TRUE(ai->huntPlayer);

    k.lm().LevelComplete(1);  // ends both, each death reported to EnemyDead
    EXPECT_EQ(k.lm().enemiesKilled, 2);
    EXPECT_EQ(k.text("HUD/Kills"), "2");
}

}  // namespace
