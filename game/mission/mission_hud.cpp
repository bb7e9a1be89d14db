/*
 * Redraws the mission HUD once per late frame by polling the player, the gun in hand, the
 * LevelManager and the countdown. Short-lived marks come from comparing hits, hit points and
 * detection with the values kept from the frame before, then holding an end or start time. Nothing
 * here changes the game's state, and unset HUD parts are skipped.
 */
#include "game/mission/mission_hud.hpp"

#include <algorithm>
#include <cmath>

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "fps/player_controller.hpp"
#include "fps/senses.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_list.hpp"
#include "game/mission/countdown.hpp"
#include "game/mission/level_manager.hpp"

namespace game {

ENGINE_DEFINE_KIND(MissionHud)

void MissionHud::describe(engine::TypeBuilder<MissionHud>& t) {
    t.field("player", &MissionHud::player)
        .field("countdown", &MissionHud::countdown)
        .field("crosshair", &MissionHud::crosshair)
        .field("ammoText", &MissionHud::ammoText)
        .field("ammoPlate", &MissionHud::ammoPlate)
        .field("hitMarker", &MissionHud::hitMarker)
        .field("damageFlash", &MissionHud::damageFlash)
        .field("alert", &MissionHud::alert)
        .field("watchedMark", &MissionHud::watchedMark)
        .field("awarenessMeter", &MissionHud::awarenessMeter)
        .field("lowTimeSeconds", &MissionHud::lowTimeSeconds)
        .field("alertSeconds", &MissionHud::alertSeconds);
}

// Reloading takes precedence over the count. A negative ammo stands for a gun not drawn yet, so -1
// with a magazine of 30 gives "30 / 30". An empty result also hides the plate.
std::string MissionHud::ammoLine(int ammo, int magazine, bool reloading) {
    if (reloading) return "RELOADING";
    if (magazine <= 0) return "";
    // Before its first draw a gun holds a full magazine.
    return std::to_string(ammo < 0 ? magazine : ammo) + " / " + std::to_string(magazine);
}

namespace {

constexpr double kHitMarkerSeconds = 0.15;
constexpr double kFlashSeconds = 0.45;
constexpr float kFlashAlpha = 0.45f;
const engine::Color kCountdownColour{1, 1, 1, 1};
const engine::Color kLowTimeColour{1, 0.25f, 0.2f, 1};
const engine::Color kNoticedColour{1, 0.8f, 0.2f, 0.9f};     // a guard is growing suspicious
const engine::Color kSeenColour{0.9f, 0.12f, 0.08f, 0.95f};  // one has seen enough to hunt

// Ignores a null object and calls through only on a change, so it can run each frame.
void setActive(engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void MissionHud::onLateFrame() {
    // Real time: the marks fade even while a slow motion or a panel holds the game.
    const double now = time().unscaledTotal();
    fps::PlayerController* p = player.get();
    fps::Gun* gun = nullptr;
    if (p && p->weapons)
        if (fps::Weapon* w = p->weapons->current()) gun = dynamic_cast<fps::Gun*>(w);
    // False while a panel has set the time scale to 0.
    const bool playing = p && !p->dead && time().scale() > 0;

    setActive(crosshair.get(), playing && gun && !p->aiming);
    const std::string ammo = gun ? ammoLine(gun->ammo, gun->magazine, gun->reloading) : "";
    if (ammoText) ammoText->text = ammo;
    setActive(ammoPlate.get(), !ammo.empty());

    if (gun) {
        // A stored -1 means no baseline: the first frame with a gun only records its count, so
        // earlier hits raise no mark.
        if (lastEnemyHits_ >= 0 && gun->enemyHits > lastEnemyHits_) hitMarkerUntil_ = now + kHitMarkerSeconds;
        lastEnemyHits_ = gun->enemyHits;
    } else {
        lastEnemyHits_ = -1;
    }
    setActive(hitMarker.get(), now < hitMarkerUntil_);

    if (p) {
        if (lastHitPoints_ >= 0 && p->hitPoints < lastHitPoints_) flashFrom_ = now;
        lastHitPoints_ = p->hitPoints;
    }
    if (damageFlash) {
        // A negative flashFrom_ means no hurt yet. The flash fades linearly: halfway, at 0.225
        // seconds, alpha is 0.225.
        const double age = flashFrom_ < 0 ? kFlashSeconds : now - flashFrom_;
        engine::Color c = damageFlash->color();
        c.a = age < kFlashSeconds ? kFlashAlpha * static_cast<float>(1 - age / kFlashSeconds) : 0.0f;
        damageFlash->setColor(c);
    }

    const LevelManager* lm = LevelManager::Instance();
    const bool detected = lm && lm->detectedFlag;
    // Only the change from undetected to detected starts the alert, so a flag that stays set does
    // not prolong it.
    if (detected && !alerted_) alertUntil_ = now + alertSeconds;
    alerted_ = detected;
    setActive(alert.get(), now < alertUntil_);

    const float awareness = playing ? fps::highestAwareness(world()) : 0.0f;
    setActive(watchedMark.get(), awareness > 0);
    if (awarenessMeter) {
        awarenessMeter->setFillAmount(awareness);
        awarenessMeter->setColor(awareness >= 1 ? kSeenColour : kNoticedColour);
    }

    if (engine::ui::Label* countdownText = countdown ? countdown->text.get() : nullptr) {
        const bool low = !countdown->stop && countdown->timeLeft <= lowTimeSeconds;
        // A beat a second, so the last seconds are seen without looking at the digits.
        const bool beat = low && std::fmod(now, 1.0) < 0.5;
        countdownText->color = low ? (beat ? kLowTimeColour : engine::Color{1, 0.55f, 0.5f, 1}) : kCountdownColour;
    }
}

}  // namespace game
