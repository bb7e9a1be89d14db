/*
 * Shows first-time hints and opens a ledge climb. The health and enemy hints check a saved key,
 * then stop the game by setting the time scale to 0; disableHealthFTU and FtuTrigger::End set it
 * back to 1. LevelManager holds the hint panels, GameManager the input block, and each is skipped
 * when absent.
 */
#include "game/hazards/tutorial_triggers.hpp"

#include "engine/anim/animation.hpp"
#include "engine/describe.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/hazards/links.hpp"
#include "game/mission/level_manager.hpp"
#include "platform/settings_store.hpp"

namespace game::hazards {

ENGINE_DEFINE_KIND(HealthFTU)
ENGINE_DEFINE_KIND(EnemyFTU_Handler)
ENGINE_DEFINE_KIND(FtuTrigger)
ENGINE_DEFINE_KIND(EdgeClimbTriggerActivate)

namespace {
platform::SettingsStore& store(engine::World& w) { return w.services().get<platform::SettingsStore>(); }
}  // namespace

void HealthFTU::describe(engine::TypeBuilder<HealthFTU>& t) {
    t.operation("disableHealthFTU", &HealthFTU::disableHealthFTU);
}

// Toggles the components and not the object, so the script's own object stays active.
void HealthFTU::showHint(bool on) {
    if (auto* image = object().get<engine::ui::Image>()) image->setEnabled(on);
    if (auto* animation = object().get<engine::anim::Animation>()) animation->setEnabled(on);
}

void HealthFTU::onActivate() {
    if (store(world()).getInt(keys::HealthFTU, 1) == keys::kYes) return;
    if (auto* gm = GameManager::Instance()) gm->ActiveBlockPannel();
    showHint(true);
    time().setScale(0);
}

// Undoes each step of onActivate. The key is saved here and not on showing, so a hint that was
// never dismissed can come back.
void HealthFTU::disableHealthFTU() {
    time().setScale(1);
    if (auto* gm = GameManager::Instance()) gm->InActiveBlockPannel();
    store(world()).setInt(keys::HealthFTU, keys::kYes);
    showHint(false);
    if (auto* lm = LevelManager::Instance(); lm && lm->healthFTU_Panel) lm->healthFTU_Panel->setActive(false);
}

void EnemyFTU_Handler::describe(engine::TypeBuilder<EnemyFTU_Handler>&) {}

void EnemyFTU_Handler::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() != "Player") return;
    auto& s = store(world());
    if (s.getInt(keys::EnemyFTU, 0) == keys::kYes) return;
    // Saved before the panel is shown, so a later entry returns at the check above even if this
    // hint was never closed.
    s.setInt(keys::EnemyFTU, keys::kYes);
    if (auto* lm = LevelManager::Instance(); lm && lm->enemyFTU_Panel) lm->enemyFTU_Panel->setActive(true);
    // This class never restores the scale; whatever closes the panel has to, as FtuTrigger::End
    // does.
    time().setScale(0);
}

void FtuTrigger::describe(engine::TypeBuilder<FtuTrigger>& t) { t.operation("End", &FtuTrigger::End); }

void FtuTrigger::onFirstFrame() {
    if (auto* canvas = engine::ui::nearestCanvas(object())) canvas->sortingOrder = kRaisedOrder;
}

// Called by name from outside the class, so its registration in describe must stay. The canvas
// returns to the fixed kHudOrder, not to the order it had before onFirstFrame raised it.
void FtuTrigger::End() {
    if (auto* canvas = engine::ui::nearestCanvas(object())) canvas->sortingOrder = kHudOrder;
    setEnabled(false);
    if (auto* animation = object().get<engine::anim::Animation>()) animation->setEnabled(false);
    time().setScale(1);
    object().setActive(false);
}

void EdgeClimbTriggerActivate::describe(engine::TypeBuilder<EdgeClimbTriggerActivate>& t) {
    t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

// There is no tag check, so whatever enters enables the trigger, and nothing here disables it
// again.
void EdgeClimbTriggerActivate::onTriggerEnter(engine::SceneObject&) {
    if (triggerToActivate) triggerToActivate->setEnabled(true);
}

}  // namespace game::hazards
