// First-time hints: once per installation, the freeze they bring, and the animated panel
// that closes itself in real time while the game is frozen.

#include <gtest/gtest.h>

#include "engine/anim/animation.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/hazards/tutorial_triggers.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

using namespace game::hazards;

// Plays the first-time hints through their whole life: opening, freezing the game, being dismissed
// and staying away afterwards. The fixture supplies a mission with a health hint under a closed
// panel and a player standing away from the zones. Frames keep stepping at time scale 0, which is
// how the tests observe a frozen game. Whether a hint was already seen is read from the store,
// where the value 2 marks it as done.
struct Hints : hazardtest::HazardKit {
    Hints() {
        makeMission(3);
        engine::SceneObject& panel = *mission->healthFTU_Panel;
        panel.setActive(false);
        hint = &world.create("Health Hint", &panel);
        image = &hint->add<engine::ui::Image>();
        image->setEnabled(false);
        anim = &hint->add<engine::anim::Animation>();
        anim->setEnabled(false);
        health = &hint->add<HealthFTU>();
        player = &makePlayer({10, 0, 0});
        step(1);
    }
    bool blockShown() { return manager().canvas->child(1)->activeSelf(); }
    // Activating the parent panel brings the hint below it to life, and the one frame lets it
    // react. It can be called again to imitate a later opening.
    void openHealthPanel() {
        mission->healthFTU_Panel->setActive(true);
        step(1);
    }
    engine::SceneObject* hint = nullptr;
    engine::ui::Image* image = nullptr;
    engine::anim::Animation* anim = nullptr;
    HealthFTU* health = nullptr;
    engine::SceneObject* player = nullptr;
};

TEST(HealthHint, ShowsUntilDismissedOnce) {
    Hints k;
    k.openHealthPanel();  // fresh install: default 1 is not 2
    EXPECT_TRUE(k.blockShown());
    EXPECT_TRUE(k.image->enabled());
    EXPECT_TRUE(k.anim->enabled());
    EXPECT_EQ(k.world.time().scale(), 0);

    // Dismissal does everything at once: it restores the time scale, hides the block, stores the
    // mark, switches off picture and animation, and closes the panel.
    k.health->disableHealthFTU();
    EXPECT_EQ(k.world.time().scale(), 1);
    EXPECT_FALSE(k.blockShown());
    EXPECT_EQ(k.store.getInt(game::keys::HealthFTU, 1), 2);
    EXPECT_FALSE(k.image->enabled());
    EXPECT_FALSE(k.anim->enabled());
    EXPECT_FALSE(k.mission->healthFTU_Panel->activeSelf());

    // An unusual scale tells the outcomes apart: a second showing would leave 0 and a stray
    // dismissal 1, while an untouched clock keeps 0.5.
    k.world.time().setScale(0.5f);
    k.openHealthPanel();
    EXPECT_FALSE(k.image->enabled());
    EXPECT_FALSE(k.blockShown());
    EXPECT_EQ(k.world.time().scale(), 0.5f);
}

TEST(HealthHint, NotDismissedShowsAgain) {
    Hints k;
    k.openHealthPanel();
    // Closes the panel directly, bypassing disableHealthFTU(), so the seen mark is not stored.
    k.mission->healthFTU_Panel->setActive(false);
    // The first opening left the scale at 0; without this reset the later check for 0 would pass
    // even if nothing froze again.
    k.world.time().setScale(1);
    k.openHealthPanel();
    EXPECT_EQ(k.world.time().scale(), 0);
    EXPECT_NE(k.store.getInt(game::keys::HealthFTU, 1), 2);
}

TEST(EnemyHint, FirstPlayerEntryOnly) {
    Hints k;
    engine::SceneObject& zone = k.box("Enemy Hint Zone", {0, 0, 0}, {2, 2, 2});
    zone.get<engine::physics::BoxCollider>()->setTrigger(true);
    zone.add<EnemyFTU_Handler>();
    engine::SceneObject& crate = k.box("Crate", {5, 0, 5}, {0.5f, 0.5f, 0.5f});
    crate.add<engine::physics::RigidBody>().isKinematic = true;
    k.step(1);
    // The crate goes in before the player to show that a foreign body neither opens the hint nor
    // uses up its single showing.
    crate.setPosition({0, 0, 0});
    k.step(2);
    EXPECT_FALSE(k.mission->enemyFTU_Panel->activeSelf());
    EXPECT_EQ(k.world.time().scale(), 1);

    k.player->setPosition({0, 0, 0});
    k.step(2);
    EXPECT_TRUE(k.mission->enemyFTU_Panel->activeSelf());
    // Unlike the health hint, this one is marked as seen on entry, not on dismissal.
    EXPECT_EQ(k.store.getInt(game::keys::EnemyFTU, 0), 2);
    EXPECT_EQ(k.world.time().scale(), 0);

    // Closed by the panel; out and in again shows nothing.
    k.mission->enemyFTU_Panel->setActive(false);
    k.world.time().setScale(1);
    // The player has to leave for a moment, since standing still inside would not count as a new
    // entry.
    k.player->setPosition({10, 0, 0});
    k.step(2);
    k.player->setPosition({0, 0, 0});
    k.step(2);
    EXPECT_FALSE(k.mission->enemyFTU_Panel->activeSelf());
    EXPECT_EQ(k.world.time().scale(), 1);
}

TEST(FtuPanel, RaisedWhilePlayingAndClosedByItsRealTimeClip) {
    Hints k;
    engine::SceneObject& canvasObj = k.world.create("HUD Canvas");
    auto& canvas = canvasObj.add<engine::ui::Canvas>();
    canvas.sortingOrder = 10;
    engine::SceneObject& panel = k.world.create("Laser Hint", &canvasObj);
    // Kept inactive until the clip and trigger are in place, so activation finds a complete panel.
    panel.setActive(false);
    auto& clip = panel.add<engine::anim::Animation>();
    clip.setClip(std::make_shared<engine::anim::Clip>(
        engine::anim::Clip::parse({{"length", 2.0}, {"events", {{{"time", 2.0}, {"operation", "End"}}}}}, "Hint")));
    // Lets the clip advance at time scale 0; on scaled time the panel would stay open for as long
    // as the game is frozen.
    clip.updateMode = engine::anim::UpdateMode::Unscaled;
    auto& ftu = panel.add<FtuTrigger>();
    panel.setActive(true);
    k.step(1);
    EXPECT_EQ(canvas.sortingOrder, FtuTrigger::kRaisedOrder);

    k.world.time().setScale(0);  // another hint froze the game
    // About 61 frames after opening the two-second clip is half done; the next 65 bring it to 126,
    // past the End event at frame 120.
    k.step(60);
    EXPECT_TRUE(panel.activeSelf());
    k.step(65);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(canvas.sortingOrder, FtuTrigger::kHudOrder);
    EXPECT_FALSE(ftu.enabled());
    EXPECT_FALSE(clip.enabled());
    // Closing sets the scale to 1 even though a different hint had caused the freeze.
    EXPECT_EQ(k.world.time().scale(), 1);
}

TEST(EdgeClimb, AnyColliderEnablesTheLedgeZone) {
    Hints k;
    engine::SceneObject& ledge = k.box("Ledge Climb Zone", {0, 5, 0}, {1, 1, 1});
    auto* ledgeZone = ledge.get<engine::physics::BoxCollider>();
    ledgeZone->setTrigger(true);
    // Starts disabled, so finding it enabled later proves the activator did it.
    ledgeZone->setEnabled(false);
    engine::SceneObject& zone = k.box("Climb Activator", {0, 0, 0}, {2, 2, 2});
    zone.get<engine::physics::BoxCollider>()->setTrigger(true);
    zone.add<EdgeClimbTriggerActivate>().triggerToActivate = engine::Ref<engine::physics::BoxCollider>(ledgeZone);
    engine::SceneObject& crate = k.box("Crate", {5, 0, 5}, {0.5f, 0.5f, 0.5f});
    crate.add<engine::physics::RigidBody>().isKinematic = true;
    k.step(2);
    EXPECT_FALSE(ledgeZone->enabled());
    crate.setPosition({0, 0, 0});
    k.step(2);
    EXPECT_TRUE(ledgeZone->enabled());
    // Leaving must not undo the activation: the switch works one way.
    crate.setPosition({5, 0, 5});
    k.step(2);
    EXPECT_TRUE(ledgeZone->enabled());
}

}  // namespace
