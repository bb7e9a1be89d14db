/*
 * Carries a won mission from the winning event to the frozen result panel and the rewards taken
 * there. LevelComplete does its main work once, guarded by levelcompleteFlag: it rates, pays and
 * fills the labels, then schedules ActiveLevelCompletePannel, which announces a newly earned gun
 * and stops game time. The button handlers then act on that panel, changing money through
 * GameManager and refreshing the coin label afterwards. LevelFail reads the same flag, so
 * whichever outcome comes first shuts out the other.
 */
#include <string>

#include "engine/audio/audio_system.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/mission/level_fields.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"
#include "platform/settings_store.hpp"

namespace game {

using mission_detail::need;
using mission_detail::needAt;

namespace {

GameManager& gm() {
    if (GameManager* g = GameManager::Instance()) return *g;
    throw mission_detail::MissingField("LevelManager: no GameManager is running");
}

// m counts from 0: mission 0 pays 1000 and mission 4 pays 1000 + 500 * 4 = 3000.
float missionReward(int m) { return 1000.0f + 500.0f * static_cast<float>(m); }

// unlockedCount is matched exactly, so a row applies while the number of unlocked missions stands
// at that value and not once it has moved past it.
struct GunAnnouncement {
    int unlockedCount;
    int gun;
    const char* text;
};
constexpr GunAnnouncement kGunAnnouncements[] = {
    {5, 1, "Congratulations. You Have Unlocked Bruster"},
    {9, 2, "Congratulations. You Have Unlocked Mp5"},
    {13, 3, "Congratulations. You Have Unlocked AKM-47"},
};

}  // namespace

void LevelManager::LevelComplete(int index) {
    // A lost mission is not won afterwards: no pay, no unlock, no second panel.
    if (levelFailFlag) return;
    const int m = missionIndex();
    if (!levelcompleteFlag) {
        // The unlock, the rating and the pay reach the disk together or not at all.
        platform::SettingsTransaction win(world().services().get<platform::SettingsStore>());
        // Set before the panel is due, so a death during the two-second wait finds the mission
        // already decided and LevelFail returns at once.
        levelcompleteFlag = true;
        wonMission = m;
        // Only a win on the newest open mission opens another: with 5 unlocked, m = 4 qualifies (4
        // + 1 == 5), while a replay of m = 2 does not. The last mission has no successor to open.
        if (m + 1 == gm().GettingUnlockedLevels() && m != missionCount() - 1) gm().UpdatingUnlockedLevel();
        need(countdown, "countdown").stop = true;
        if (index == 1) {
            if (MissionFramework* f = MissionFramework::of(world()))
                f->killAllEnemies();
            else
                throw mission_detail::MissingField("LevelManager: no shooter framework to end the enemies");
            need(aud, "aud").Stop();
            // With the flag down, EnemyDead schedules no further replacements in mission 15.
            bombFlag = false;
        }
        RatingSystem();
        playSting("sting_success");
        gm().Money(gm().Money() + missionReward(m));
        need(missionRewardText, "missionRewardText").text = engine::ui::numberText(missionReward(m));
        need(doubleRewardText, "doubleRewardText").text = engine::ui::numberText(2 * missionReward(m));
        need(currencyTextGamePlay, "currencyTextGamePlay").setNumber(gm().Money());
        callLater("ActiveLevelCompletePannel", 2);
    }
    // Sent on every call, repeated completions included.
    analytics::missionSucceeded(world(), m + 1);
}

void LevelManager::RatingSystem() {
    // A scene without a time limit rates 0 instead of storing a non-number.
    const float timeLeft = need(countdown, "countdown").timeLeft;
    // With 90 of 120 seconds left r is 75, which earns three stars; below 25 no star lights,
    // though the rating is still stored.
    const float r = totalTime > 0 ? timeLeft / totalTime * 100.0f : 0.0f;
    gm().UpdatingRating(r);
    if (r >= 75)
        ActiveStarts(3);
    else if (r >= 50)
        ActiveStarts(2);
    else if (r >= 25)
        ActiveStarts(1);
}

// Lights the first stars of the list and switches none off; a list shorter than the number asked
// for throws MissingField.
void LevelManager::ActiveStarts(int no) {
    for (int i = 0; i < no; ++i) needAt(levelCompleteStars, i, "levelCompleteStars").setActive(true);
}

void LevelManager::ActiveLevelCompletePannel() {
    auto& store = world().services().get<platform::SettingsStore>();
    const int unlocked = gm().GettingUnlockedLevels();
    for (const GunAnnouncement& row : kGunAnnouncements) {
        const std::string key = keys::gunUnlocked(row.gun);
        // Skips a gun already marked as unlocked, so its announcement is not repeated when an old
        // mission is replayed at the same count.
        if (row.unlockedCount != unlocked || store.getInt(key, 1) == keys::kYes) continue;
        need(newGunUnlockDialouge, "newGunUnlockDialouge").setActive(true);
        need(newWeaponUnlockText, "newWeaponUnlockText").text = row.text;
        showOffer(row.gun, newGunUnlockImage, newGunUnlockName, nullptr);
        // Written after the dialog is filled: a missing dialog or text field throws first and
        // leaves the gun unmarked.
        store.setInt(key, keys::kYes);
        break;
    }
    need(levelComplePannel, "levelComplePannel").setActive(true);
    setAudioPaused(true);
    const int m = missionIndex();
    // Odd mission indexes show an ad (1, 3, 5); mission 0 and the even ones do not.
    if (m >= 1 && m % 2 == 1) {
        gm().ShowInterstitialAdd();
        gm().LoadInterstitialAdd();
    }
    world().log().error("Level Complete");
    setTimeScale(0);
}

// Marks the request and starts the ad; the money itself is added in watchVideoToDoubleReward.
void LevelManager::videoAdToDoubleReward() {
    gm().doubleRewardCheck = true;
    gm().ShowRewardedAdd();
}

void LevelManager::watchVideoToDoubleReward() {
    need(doubleRewardButton, "doubleRewardButton").setActive(false);
    // Adds the same reward a second time, so mission 4 comes to 3000 + 3000 = 6000, the sum
    // doubleRewardText promised. missionIndex() serves only when no win was recorded.
    gm().Money(gm().Money() + missionReward(wonMission >= 0 ? wonMission : missionIndex()));
    need(currencyTextGamePlay, "currencyTextGamePlay").setNumber(gm().Money());
    startRoutine(delayForCoinsUpdate());
}

// Lets the coin label's change be seen behind the frozen panel, then freezes again.
engine::Routine LevelManager::delayForCoinsUpdate() {
    setTimeScale(1);
    co_await engine::seconds(0.1);
    setTimeScale(0);
}

void LevelManager::RateUs() {
    gm().RateUs();
    need(rateUsButtonLevelComplete, "rateUsButtonLevelComplete").setInteractable(false);
    setTimeScale(1);
    world().services().get<platform::SettingsStore>().setInt(keys::RateUsForCoins, keys::kYes);
}

void LevelManager::updateCoinsText() { need(currencyTextGamePlay, "currencyTextGamePlay").setNumber(gm().Money()); }

void LevelManager::collectButtonClicked() {
    gm().Money(gm().Money() + 500);
    need(congratsDialouge, "congratsDialouge").setActive(false);
    updateCoinsText();
}

void LevelManager::closeOfNewGunUnlockedButtonClicked() {
    setTimeScale(1);
    need(newGunUnlockDialouge, "newGunUnlockDialouge").setActive(false);
}

void LevelManager::playSting(const char* clip) {
    // At the listener, before the panel's audio pause holds it.
    if (auto* audio = engine::audio::AudioSystem::of(world())) audio->playFlat(clip, 0.8f);
}

// A world without an audio system is passed over here, whereas Sound in level_fail.cpp throws for
// it.
void LevelManager::setAudioPaused(bool paused) {
    if (auto* audio = engine::audio::AudioSystem::of(world())) audio->setListenerPaused(paused);
}

}  // namespace game
