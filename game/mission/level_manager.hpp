#pragma once
// The mission controller of the "Game Play" scene: one per scene, reached by the game
// state, the framework and the hazards through LevelManager::Instance() (weak: empty once
// its scene is gone). It switches on the selected mission, runs its start sequence,
// counts kills, raises the alarm, completes or fails the mission and answers the buttons
// of the mission screen and its panels.
//
// Split by concern: level_start.cpp (description, creation, start, guns),
// level_kills.cpp (kills, detection, spawners), level_complete.cpp (completion, rating,
// rewards), level_fail.cpp (failure, pause, sound, navigation, health refill).

#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "fps/mission_hooks.hpp"
#include "game/mission/countdown.hpp"

namespace engine {
class TypeRegistry;
}

namespace game {

// The framework finds it through fps::missionHooks(world) while it is the live controller.
class LevelManager : public engine::Script, public fps::MissionHooks {
    ENGINE_KIND(LevelManager)
public:
    // --- Set in the scene, in declaration order ------------------------------------
    // The framework's player weapon list; weapons are addressed by slot (guns from 20,
    // the torch in 14).
    engine::Ref<engine::SceneObject> playerWeapons;
    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::ui::Label> enemiesKilledText;
    engine::Ref<engine::ui::Label> totalEnemiesText;
    engine::Ref<engine::ui::Label> currencyTextGamePlay;
    engine::Ref<engine::ui::Label> missionRewardText;
    engine::Ref<engine::ui::Label> doubleRewardText;
    engine::Ref<engine::ui::Label> upgradeWeaponText;
    engine::Ref<engine::ui::Label> suggestWeaponTextLS;
    engine::Ref<engine::ui::Label> newWeaponUnlockText;
    std::string shotGunSprite;  // picture names
    std::string akmSprite;
    std::string mp5Sprite;
    std::vector<std::string> upgradeWeaponTextStrings;  // 4 used
    engine::Ref<Countdown> countdown;
    engine::Ref<engine::SceneObject> levelComplePannel;
    engine::Ref<engine::SceneObject> pausePannel;  // child 0, its child 0: the pause menu content
    engine::Ref<engine::SceneObject> levelFailPannel;
    engine::Ref<engine::SceneObject> missionPannel;  // child 0, its child 0: the statement Label
    engine::Ref<engine::SceneObject> rewardedPannel;
    engine::Ref<engine::SceneObject> handObj;
    engine::Ref<engine::SceneObject> rewardedPopUp;
    engine::Ref<engine::SceneObject> ftuPannel1;
    engine::Ref<engine::SceneObject> ftuPannel2;
    engine::Ref<engine::SceneObject> mineFTU_Pannel;
    engine::Ref<engine::SceneObject> laserFTU_Pannel;
    engine::Ref<engine::SceneObject> enemyFTU_Panel;
    engine::Ref<engine::SceneObject> healthFTU_Panel;
    engine::Ref<engine::SceneObject> upgradeGunButtonLF;
    engine::Ref<engine::SceneObject> upgradeWeaponPanel;
    engine::Ref<engine::SceneObject> doubleRewardButton;
    engine::Ref<engine::SceneObject> congratsDialouge;
    engine::Ref<engine::SceneObject> newGunUnlockDialouge;
    engine::Ref<engine::ui::Button> rateUsButtonLevelComplete;
    engine::Ref<engine::ui::Image> soundImage;
    engine::Ref<engine::ui::Image> levelFailGunImage;
    // What the upgrade and new-gun dialogs offer: the gun's picture, name and terms. Optional:
    // a scene without them shows the text alone.
    std::vector<std::string> gunNames;     // by gun number
    std::vector<std::string> unlockHints;  // by gun number: how a locked gun is earned
    std::string ownedGunTerms;             // the terms of a gun the player already owns
    engine::Ref<engine::ui::Image> suggestWeaponImage;
    engine::Ref<engine::ui::Label> suggestWeaponName;
    engine::Ref<engine::ui::Label> suggestWeaponTerms;
    engine::Ref<engine::ui::Image> newGunUnlockImage;
    engine::Ref<engine::ui::Label> newGunUnlockName;
    std::string soundOn;  // picture names
    std::string soundOff;
    engine::Ref<engine::audio::AudioSource> aud;  // the alarm siren plays here
    std::string syrineSound;                      // clip name
    float totalTime = 0;                          // seconds; also the base of the rating
    // Animator with bools "LiftUpToDown", "Down", "Up"; its children are spawn points.
    engine::Ref<engine::SceneObject> lift;
    std::vector<engine::Ref<engine::SceneObject>> levelStleathButtonsObj;
    std::vector<engine::Ref<engine::SceneObject>> levelOtherButtonsObj;
    std::vector<engine::Ref<engine::SceneObject>> levelCompleteStars;  // 3 used
    std::vector<std::string> enemyTemplates;                           // template names, 2 used
    std::vector<engine::Ref<engine::SceneObject>> missionObjs;         // 4 used
    std::vector<engine::Ref<engine::SceneObject>> levels;              // one root per mission
    std::vector<std::string> missionStatements;
    std::vector<int> enemiesPerLevel;
    // A mission won by something else than its kill target (intel, the bomb, the hostage)
    // has its goal here: the HUD shows it in place of the kill counter, and no kill ends
    // it. Empty or missing for a mission won by its kills.
    std::vector<std::string> missionGoals;
    engine::Ref<engine::SceneObject> killCounter;
    engine::Ref<engine::ui::Label> goalText;

    // --- Set by code ---------------------------------------------------------------
    int currentLevel = 0;
    bool levelcompleteFlag = false;
    int enemiesKilled = 0;
    int noOfEnemiesIns = 0;
    bool detectedFlag = false;
    bool bombFlag = false;
    // Not one of the described fields: a lost mission takes no completion, and a won one
    // no failure, so the two panels never stack and a loss never pays.
    bool levelFailFlag = false;
    // The mission this controller won: its reward is the one a double reward pays again,
    // even once Continue or Next has moved GameManager.levelNo on.
    int wonMission = -1;

    static LevelManager* Instance() { return instance_.get(); }

    // --- Start (level_start.cpp) ---------------------------------------------------
    void LevelStart();
    void MissionActive();
    void MissionStart();
    void suggestWeapon();
    void closeUpgradeWeaponClicked();
    void StartingGun();
    void StartingGun1();
    void StartingGun3();
    void TourchOn();
    void InActiveOnj(engine::SceneObject* obj);
    void ActiveGrabingHand();
    void InActiveGrabingHand();

    // --- Kills and detection (level_kills.cpp) -------------------------------------
    void EnemyDead() override;
    void Detected() override;
    void EnemiesInstantiate();
    void StartEnemyInsBombLvl();
    void EnemiesIntantiateBombLevel();
    engine::Routine levelCompleteAfterSlowmo();

    // --- Completion and rewards (level_complete.cpp) -------------------------------
    void LevelComplete(int index) override;
    void RatingSystem();
    void ActiveStarts(int no);
    void ActiveLevelCompletePannel();
    void videoAdToDoubleReward();
    void watchVideoToDoubleReward();
    engine::Routine delayForCoinsUpdate();
    void RateUs();
    void updateCoinsText();
    void collectButtonClicked();
    void closeOfNewGunUnlockedButtonClicked();

    // --- Failure, pause and navigation (level_fail.cpp) ----------------------------
    void LevelFail(int index) override;
    void ActiveLevelFailPannel();
    void Pause();
    void Resume();
    void Sound();
    void CheckSoundStatus();
    void ShowAdd();
    void Restart();
    void Next();
    void Continue();
    void Home();
    void buyUpgradedWeaponButtonClicked();
    void RewardedRefill();
    void AddToRefillYes();
    void AddToRefill();
    void onRewardedVideoCompleted();
    // The refill's video has closed, watched or not: the pause menu shows again.
    void refillVideoClosed();

    // The grabbing hand shows while the player could take what is in the sights.
    void usableInReach(bool inReach) override { inReach ? ActiveGrabingHand() : InActiveGrabingHand(); }

    // The refill offer the framework shows when the player is hurt.
    engine::SceneObject* refillOffer() override { return rewardedPopUp.get(); }

protected:
    void onCreate() override;
    void onActivate() override;
    void onFirstFrame() override;
    void onDestroy() override;
    // Leaving a running mission presses the pause button; only the player resumes.
    void onFocus(bool focused) override;

private:
    int missionIndex() const;  // GameManager.levelNo, read afresh
    const std::string& goalOf(int m) const;
    int missionCount() const { return static_cast<int>(levels.size()); }
    void handOverGun();
    void handOverSlot(int slot);
    engine::Routine liftUpToDownAfter(double delay);
    void setLiftBool(const char* name);
    void spawnEnemy(engine::SceneObject& parent, engine::Vec3 position, engine::Quat rotation);
    void applyFailAdvice(int m);
    // The picture the offers show for guns 1 to 3 (the shotgun, MP5 and AKM sprites).
    const std::string& offerSprite(int gun) const;
    void showOffer(int gun, engine::Ref<engine::ui::Image>& image, engine::Ref<engine::ui::Label>& name,
                   engine::Ref<engine::ui::Label>* terms);
    void setTimeScale(float scale);
    void setAudioPaused(bool paused);
    void playSting(const char* clip);
    void loadScene(const std::string& name);

    static inline engine::Ref<LevelManager> instance_;
};

// LevelManager and Countdown.
void registerMissionKinds(engine::TypeRegistry& types);

}  // namespace game
