#include <string>

#include "engine/audio/audio_system.hpp"
#include "engine/world.hpp"
#include "game/ads/adds.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/mission/level_fields.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"

namespace game {

using mission_detail::childOf;
using mission_detail::entry;
using mission_detail::need;

namespace {

GameManager& gm() {
    if (GameManager* g = GameManager::Instance()) return *g;
    throw mission_detail::MissingField("LevelManager: no GameManager is running");
}

engine::audio::AudioSystem& audio(engine::World& w) {
    if (auto* a = engine::audio::AudioSystem::of(w)) return *a;
    throw mission_detail::MissingField("LevelManager: no audio listener in this world");
}

}  // namespace

// --- Failure ----------------------------------------------------------------------------

void LevelManager::LevelFail(int /*index*/) {
    // A won mission is not lost afterwards (a death behind the complete panel's delay).
    if (levelcompleteFlag) return;
    levelFailFlag = true;
    need(countdown, "countdown").stop = true;
    playSting("sting_failure");
    callLater("ActiveLevelFailPannel", 1);
    analytics::missionFailed(world(), missionIndex() + 1);
}

void LevelManager::ActiveLevelFailPannel() {
    applyFailAdvice(missionIndex());
    setAudioPaused(true);
    need(levelFailPannel, "levelFailPannel").setActive(true);
    world().log().error("Level Fail");
    setTimeScale(0);
}

void LevelManager::applyFailAdvice(int m) {
    if (m >= 20) return;  // later missions keep the advice the scene gives them
    auto& text = need(upgradeWeaponText, "upgradeWeaponText");
    const int gun = gm().gunNumber;
    auto hide = [&] {
        text.object().setActive(false);
        need(upgradeGunButtonLF, "upgradeGunButtonLF").setActive(false);
    };
    auto showGun = [&](const std::string& sprite) {
        auto& image = need(levelFailGunImage, "levelFailGunImage");
        image.setPicture(sprite);
        image.setNativeSize();
        // The scene keeps the picture hidden until there is a gun to show in it.
        image.object().setActive(true);
    };
    if (m <= 0) {
        text.text = entry(upgradeWeaponTextStrings, 0, "upgradeWeaponTextStrings");
        hide();
    } else if (m <= 9) {
        text.text = entry(upgradeWeaponTextStrings, m <= 4 ? 0 : 1, "upgradeWeaponTextStrings");
        if (gun > 0)
            hide();
        else
            showGun(shotGunSprite);
    } else if (m <= 14) {
        text.text = entry(upgradeWeaponTextStrings, 2, "upgradeWeaponTextStrings");
        if (gun > 2)
            hide();
        else
            showGun(mp5Sprite);
    } else {
        text.text = entry(upgradeWeaponTextStrings, 3, "upgradeWeaponTextStrings");
        if (gun > 3) {
            hide();
        } else {
            showGun(akmSprite);
            if (m == 17) hide();
        }
    }
}

// --- Pause and sound --------------------------------------------------------------------

void LevelManager::Pause() {
    engine::SceneObject& panel = need(pausePannel, "pausePannel");
    childOf(childOf(panel, 0), 0).setActive(true);
    panel.setActive(true);
    Adds::ShowIntAdd();
    setAudioPaused(true);
    setTimeScale(0);
}

void LevelManager::onFocus(bool focused) {
    // Frozen already (a panel, a hint), won, lost, in an intro or being left for another
    // scene: there is nothing to stop.
    if (focused || levelcompleteFlag || levelFailFlag || time().scale() == 0 || gm().navigating() ||
        need(pausePannel, "pausePannel").activeSelf() || world().findFirstOfKind("CutSceneManager"))
        return;
    Pause();
}

void LevelManager::Resume() {
    setAudioPaused(false);
    setTimeScale(1);
    need(pausePannel, "pausePannel").setActive(false);
    need(levelFailPannel, "levelFailPannel").setActive(false);
    need(levelComplePannel, "levelComplePannel").setActive(false);
}

void LevelManager::Sound() {
    auto& a = audio(world());
    a.setListenerVolume(a.listenerVolume() != 1.0f ? 1.0f : 0.0f);
    CheckSoundStatus();
}

void LevelManager::CheckSoundStatus() {
    need(soundImage, "soundImage").setOverridePicture(audio(world()).listenerVolume() == 1.0f ? soundOn : soundOff);
}

void LevelManager::ShowAdd() { Adds::ShowIntAdd(); }

// --- Navigation -------------------------------------------------------------------------

void LevelManager::Restart() {
    GameManager& g = gm();
    if (missionIndex() <= 0) {
        // Mission 0 is restarted often while learning: only every third restart shows an ad.
        if (g.addIndexLevelRestart >= 3) {
            g.ShowInterstitialAdd();
            g.LoadInterstitialAdd();
            g.addIndexLevelRestart = 0;
        }
        ++g.addIndexLevelRestart;
    } else {
        g.ShowInterstitialAdd();
        g.LoadInterstitialAdd();
    }
    g.ActiveLoading();
    setTimeScale(1);
    Adds::ShowIntAdd();
    setAudioPaused(false);
    need(levelComplePannel, "levelComplePannel").setActive(false);
    need(levelFailPannel, "levelFailPannel").setActive(false);
    need(pausePannel, "pausePannel").setActive(false);
    loadScene("Game Play");
}

void LevelManager::Next() {
    setTimeScale(1);
    GameManager& g = gm();
    // There is no mission after the last: a won game goes on to its ending, any other
    // case back to the main menu, and the index never points past the missions.
    if (g.levelNo + 1 >= missionCount()) {
        g.ActiveLoading();
        setAudioPaused(false);
        loadScene(levelcompleteFlag ? "Ending CutScene" : "Main Menu");
        return;
    }
    ++g.levelNo;
    g.ActiveLoading();
    setAudioPaused(false);
    loadScene("Game Play");
}

void LevelManager::Continue() {
    GameManager& g = gm();
    g.ActiveLoading();
    setTimeScale(1);
    setAudioPaused(false);
    std::string target;
    if (missionIndex() == 8) {
        g.levelNo = 9;
        target = "Starting CutScene";
    } else if (missionIndex() == missionCount() - 1) {
        target = "Ending CutScene";
    } else {
        ++g.levelNo;
        target = "Weapon Selection";
    }
    need(levelComplePannel, "levelComplePannel").setActive(false);
    loadScene(target);
}

void LevelManager::Home() {
    GameManager& g = gm();
    g.ShowBanner(0);
    g.ActiveLoading();
    setTimeScale(1);
    setAudioPaused(false);
    need(levelComplePannel, "levelComplePannel").setActive(false);
    need(levelFailPannel, "levelFailPannel").setActive(false);
    need(pausePannel, "pausePannel").setActive(false);
    loadScene("Main Menu");
}

void LevelManager::buyUpgradedWeaponButtonClicked() {
    setTimeScale(1);
    setAudioPaused(false);
    need(levelComplePannel, "levelComplePannel").setActive(false);
    loadScene("Weapon Selection");
}

void LevelManager::loadScene(const std::string& name) {
    // The load waits a second of game time: nothing of this mission may freeze or slow the
    // game meanwhile (the mission panel coming due, the pause after a double reward's coins).
    cancelAllCalls();
    stopAllRoutines();
    gm().LoadLevel(name);
}

// --- Health refill for a video ----------------------------------------------------------

void LevelManager::RewardedRefill() {
    setTimeScale(0);
    need(rewardedPannel, "rewardedPannel").setActive(true);
}

void LevelManager::AddToRefillYes() {
    AdsPlugin* ads = AdsPlugin::Instance();
    const bool videoReady = ads && ads->network().rewardedReady();
    AddToRefill();
    need(rewardedPannel, "rewardedPannel").setActive(false);
    engine::SceneObject& panel = need(pausePannel, "pausePannel");
    panel.setActive(true);
    // The bare panel lasts only while a video plays: with none to show, or once it closes,
    // the pause menu is back so the player can resume (the request stays pending).
    childOf(childOf(panel, 0), 0).setActive(!videoReady);
    if (videoReady) ads->onRewardedVideoClosed.add(*this, "refillVideoClosed", [this] { refillVideoClosed(); });
}

void LevelManager::refillVideoClosed() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->onRewardedVideoClosed.remove(*this, "refillVideoClosed");
    engine::SceneObject& panel = need(pausePannel, "pausePannel");
    if (panel.activeSelf()) childOf(childOf(panel, 0), 0).setActive(true);
}

void LevelManager::AddToRefill() {
    gm().healthRewardCheck = true;
    gm().ShowRewardedAdd();
}

void LevelManager::onRewardedVideoCompleted() {
    MissionFramework* f = MissionFramework::of(world());
    if (!f) throw mission_detail::MissingField("LevelManager: no shooter framework to refill the player's health");
    f->refillPlayerHealth();
}

}  // namespace game
