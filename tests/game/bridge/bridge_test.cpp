// The bridge over real framework parts: the mission controller's operations and a mine's
// blast reach the weapon list, the enemies (through the death hook) and the player.

#include <gtest/gtest.h>

#include <algorithm>

#include "fps/layers.hpp"
#include "game/hazards/kinds.hpp"
#include "game/hazards/mine_explosion2.hpp"
#include "game/mission/framework_bridge.hpp"
#include "tests/fps/fps_kit.hpp"

namespace {

using engine::Vec3;

// Each test gets a fresh Kit world of its own. The hazard kinds are registered before the bridge
// is installed, and bridge is a plain pointer to the object install() returns, which the fixture
// does not delete.
struct Bridge : ::testing::Test {
    fpstest::Kit k;
    game::FrameworkBridge* bridge = nullptr;
    void SetUp() override {
        game::hazards::registerKinds(k.world.types());
        bridge = &game::FrameworkBridge::install(k.world);
    }
    // Counts the "EnemyDead" entries in the kit's hook list. The tests compare the count for
    // equality, so a death that skips the hook fails them, and so does one reported twice.
    int deaths() const {
        auto h = k.hooks();
        return static_cast<int>(std::count(h.begin(), h.end(), "EnemyDead"));
    }
};

TEST_F(Bridge, IsBothPortsOfTheWorld) {
    EXPECT_EQ(game::MissionFramework::of(k.world), bridge);
    EXPECT_EQ(game::hazards::fpsLinks(k.world), bridge);
}

TEST_F(Bridge, HandOverMarksTheSlotOwnedAndDrawsIt) {
    k.floor();
    auto p = k.player({0, 0, 0});
    k.frames(2);
    // Checked first, so that the owned flag below can only have come from the hand-over.
    ASSERT_FALSE(p.spare->owned);
    bridge->handOverWeapon(p.weapons->object(), p.spare->slot);
    EXPECT_TRUE(p.spare->owned);
    EXPECT_EQ(p.weapons->currentSlot, p.spare->slot);
    EXPECT_TRUE(p.spare->object().activeSelf());
    // Slot 3 has to be refused with an exception; a silent return would fail here.
    EXPECT_THROW(bridge->handOverWeapon(p.weapons->object(), 3), std::runtime_error);
}

TEST_F(Bridge, SetWeaponOwnedTouchesOnlyWeapons) {
    k.floor();
    auto p = k.player({0, 0, 0});
    bridge->setWeaponOwned(*p.torch, true);
    EXPECT_TRUE(p.torch->owned);
    bridge->setWeaponOwned(*p.torch, false);
    EXPECT_FALSE(p.torch->owned);
}

TEST_F(Bridge, KillAllGoesThroughTheDeathHook) {
    k.floor();
    k.player({0, 0, 0});
    auto a = k.enemy("Guard A", {5, 0, 5});
    auto b = k.enemy("Guard B", {-5, 0, 5});
    k.frames(2);
    bridge->killAllEnemies();
    EXPECT_TRUE(a.body->dead);
    EXPECT_TRUE(b.body->dead);
    // The dead flags alone would also pass if the enemies were killed directly; two hook entries
    // show that both deaths were reported.
    EXPECT_EQ(deaths(), 2);
}

TEST_F(Bridge, RefillBringsThePlayerBackToFullHealth) {
    k.floor();
    auto p = k.player({0, 0, 0});
    k.frames(2);
    // 30 damage from full must leave 70, so the refill has something to restore. The health bar is
    // checked too, because the number could be right while the bar still shows the old value.
    p.pc->ApplyDamage(30, nullptr, false);
    ASSERT_FLOAT_EQ(p.pc->hitPoints, 70);
    bridge->refillPlayerHealth();
    EXPECT_FLOAT_EQ(p.pc->hitPoints, fps::PlayerController::kFullHealth);
    EXPECT_FLOAT_EQ(p.bar->fillAmount(), 1);
}

TEST_F(Bridge, AMineBlastHurtsThePlayerAndKillsAnEnemy) {
    // A floor outside the blast's layers, so its line of sight runs free.
    k.box("Ground", {0, -0.5f, 0}, {60, 1, 60}, 8);
    auto p = k.player({-1, 1, 0});
    auto e = k.enemy("Guard", {1.5f, 0, 0});
    // Set below the blast's 30 so that one explosion is enough to kill. The guard stands 1.5 from
    // the mine, inside the radius of 2.
    e.body->hitPoints = 20;
    engine::SceneObject& mine = k.box("Mine", {0, 0.2f, 0}, {0.4f, 0.1f, 0.4f});
    auto& m = mine.add<game::hazards::MineExplosion2>();
    m.radius = 2;
    m.explosionDamage = 30;
    // One bit per layer: layer 0, the player's and the enemy's. The floor was put on layer 8,
    // whose bit is not set.
    m.blastMask = (1 << 0) | (1 << fps::kLayerPlayer) | (1 << fps::kLayerEnemy);
    m.initPosMask = 0;
    k.frames(1);
    m.ApplyDamage(1);
    // The damage sets the mine off but the blast may come some frames later, so the test steps
    // until it has happened, with a limit of 100.
    ASSERT_TRUE(k.until([&] { return m.blasted(); }, 100));
    EXPECT_FLOAT_EQ(p.pc->hitPoints, 70);
    EXPECT_TRUE(e.body->dead);
    EXPECT_EQ(deaths(), 1);
}

TEST_F(Bridge, ReceiversAreFoundByWhatTheObjectCarries) {
    engine::SceneObject& crate = k.box("Crate", {0, 0, 0}, {1, 1, 1});
    // A crate carries none of the four receivers, so each call reports false instead of throwing.
    EXPECT_FALSE(bridge->damagePlayer(crate, 10));
    EXPECT_FALSE(bridge->damageEnemyBody(crate, 10, {}));
    EXPECT_FALSE(bridge->damageEnemyHitZone(crate, 10, {}));
    EXPECT_FALSE(bridge->damageBreakableProp(crate, 10));
    auto e = k.enemy("Guard", {3, 0, 0});
    e.body->hitPoints = 50;
    EXPECT_TRUE(bridge->damageEnemyHitZone(*e.head, 10, {0, 0, 0}));
    // Only a loss is required, not exactly 10, so the test does not depend on how a head hit is
    // scaled. 50 points leave room for the guard to survive.
    EXPECT_LT(e.body->hitPoints, 50);
    EXPECT_FALSE(e.body->dead);
}

TEST_F(Bridge, ExplosionsShowThroughTheMainCameraOrElseThePlayersOwnEffects) {
    k.floor();
    auto p = k.player({0, 0, 0});
    bridge->explosionEffect({1, 0, 2});
    EXPECT_EQ(p.effects->explosions, 1);
    p.eye->setTag("");  // as in the missions, where the intro cameras carry the tag
    bridge->explosionEffect({3, 0, 4});
    // The same effects object counts both explosions, first found with the tag on the eye and then
    // without it. The x of 3 shows that the second position arrived.
    EXPECT_EQ(p.effects->explosions, 2);
    EXPECT_FLOAT_EQ(p.effects->lastExplosion.x, 3);
}

TEST_F(Bridge, AMineBlastReachesAPlayerWhoseOriginIsAtItsFeet) {
    // As in the missions: the capsule stands on the origin, so the line to the blast
    // starts on the player's own capsule.
    k.box("Ground", {0, -0.5f, 0}, {60, 1, 60}, 8);
    auto p = k.player({-1.2f, 0, 0});
    p.root->get<engine::physics::CapsuleCollider>()->setCenter({0, 0.9f, 0});
    engine::SceneObject& mine = k.box("Mine", {0, 0.12f, 0}, {0.5f, 0.24f, 0.5f});
    auto& m = mine.add<game::hazards::MineExplosion2>();
    m.radius = 2;
    m.explosionDamage = 30;
    m.blastMask = (1 << 0) | (1 << fps::kLayerPlayer) | (1 << fps::kLayerEnemy);
    m.initPosMask = 0;
    k.frames(3);
    m.ApplyDamage(1);
    ASSERT_TRUE(k.until([&] { return m.blasted(); }, 100));
    // The full 30 is lost, from 100 to 70: had the player's own capsule blocked the line, the
    // health would still be 100.
    EXPECT_FLOAT_EQ(p.pc->hitPoints, 70);
}

}  // namespace
