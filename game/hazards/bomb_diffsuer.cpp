#include "game/hazards/bomb_diffsuer.hpp"

#include "engine/anim/animation.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "engine/physics/collider.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/hazards/links.hpp"
#include "game/mission/level_manager.hpp"

namespace game::hazards {

ENGINE_DEFINE_KIND(BombDiffsuer)

void BombDiffsuer::describe(engine::TypeBuilder<BombDiffsuer>& t) {
    t.field("completionBarImg", &BombDiffsuer::completionBarImg)
        .field("imageObj", &BombDiffsuer::imageObj)
        .field("once", &BombDiffsuer::once)
        .field("fillBarPer", &BombDiffsuer::fillBarPer)
        .operation("bombDiffuseCutSceneEnd", &BombDiffsuer::bombDiffuseCutSceneEnd);
}

void BombDiffsuer::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() != "Player" || !once) return;
    once = false;
    if (auto* cut = object().get<engine::anim::Animation>()) cut->setEnabled(true);
    if (auto* gm = GameManager::Instance()) gm->ActiveBlockPannel();
}

void BombDiffsuer::onTriggerLeave(engine::SceneObject& other) {
    if (other.tag() == "Player") world().log().error("Player exit");
}

void BombDiffsuer::bombDiffuseCutSceneEnd() {
    if (imageObj) imageObj->setActive(true);
    fillBarPer = 0;
    if (auto* lm = LevelManager::Instance()) lm->StartEnemyInsBombLvl();
    world().log().error("Player entered");
    if (auto* gm = GameManager::Instance()) gm->InActiveBlockPannel();
    if (auto* cut = object().get<engine::anim::Animation>()) cut->setEnabled(false);
    lastStep_ = time().total();
    // The device ticks from where it sits while the player works on it.
    if (auto* audio = engine::audio::AudioSystem::of(world())) {
        engine::audio::VoiceRequest tick;
        tick.clip = "bomb_tick";
        tick.loop = true;
        tick.follow = engine::Ref<engine::SceneObject>(&object());
        tick.volume = 0.7f;
        audio->stop(tick_);
        tick_ = audio->play(tick);
    }
    startRoutine(BombTimer());
}

// The bar grows by the scaled time that really passed since its last step, not by one
// frame's duration per step: tied to frames, a faster phone would need longer to defuse.
// At 30 frames per second both give the same bar.
engine::Routine BombDiffsuer::BombTimer() {
    for (;;) {
        co_await engine::seconds(kStep);
        double now = time().total();
        fillBarPer += static_cast<float>((now - lastStep_) * kFillPerSecond);
        lastStep_ = now;
        if (completionBarImg) completionBarImg->setFillAmount(fillBarPer);
        if (fillBarPer >= 1.0f) break;
    }
    if (imageObj) imageObj->setActive(false);
    if (auto* audio = engine::audio::AudioSystem::of(world())) {
        audio->stop(tick_);
        audio->playOn(object(), "bomb_defused");
    }
    tick_ = 0;
    if (auto* lm = LevelManager::Instance()) lm->LevelComplete(1);
    if (auto* zone = object().get<engine::physics::Collider>()) zone->setEnabled(false);
}

}  // namespace game::hazards
