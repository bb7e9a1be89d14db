#pragma once
// The game-state object: the one script that lives for the whole run. It is placed in
// the splash scene, kept across scene loads, and reached by every other script through
// GameManager::Instance(). It holds the little state that crosses scenes (the chosen
// mission and gun, the pending rewarded-video request, the audio levels), wraps the
// saved-progress keys, owns the loading and input-block overlays and the scene loads,
// and forwards rewarded-video requests to the ad service.
//
// Money, energy, unlocked missions, ratings and the tutorial stage are never cached:
// every read goes to the settings store, so a value written anywhere is seen at once.

#include <set>
#include <string>
#include <string_view>

#include "engine/audio/audio_source.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/preferences.hpp"
#include "engine/routine.hpp"

namespace game {

class GameManager : public engine::Script {
    ENGINE_KIND(GameManager)
public:
    // Child 0 the loading panel, child 1 the input block panel; kept with the manager.
    engine::Ref<engine::SceneObject> canvas;
    int levelNo = 0;    // 0-based mission index, selected or running
    int gunNumber = 0;  // 0-based gun last chosen on the weapon screen
    bool healthRewardCheck = false;
    bool coinsRewardCheck500 = false;
    bool doubleRewardCheck = false;
    int addIndexLevelRestart = 0;  // restarts of mission 0 since its last interstitial
    float musicIntensity = 0.8f;
    float soundIntensity = 0.5f;
    // Read from the store at start; offered to the player and the window as a service.
    engine::Preferences preferences;
    engine::Ref<engine::audio::AudioSource> aud;  // background music, on the manager's object
    // The game's page in the app store, opened by RateUs.
    std::string storePageAddress = "https://play.google.com/store/apps/details?id=com.silentsiege.game";

    // Empty until the splash scene has created the first manager.
    static GameManager* Instance() { return instance_.get(); }

    // Reads of values a hand-edited store can hold that the game never writes come back as
    // the nearest sound value, with one info line per key and value in a run; nothing is
    // written for the repair.
    //
    // "Money"; a stored 0 reads as 1000, written first. A balance below 0, infinite or not
    // a number reads as no coins.
    float Money();
    // Refuses, with an error line, a balance below 0, infinite or not a number.
    void Money(float value);
    void UpdatingEnergy(int pow);
    // At least 0 (more than 10 shows a full bar).
    int GettingEnery();
    // "Level Rating" + levelNo: the running mission's rating, kept within 0 to 100.
    void UpdatingRating(float rat);
    // 0 to 100; not a number reads as 0.
    float GettingRating(int no);
    // Raises "UnlockedLevel" (as read) by 1, flushes the store, logs the new count.
    void UpdatingUnlockedLevel();
    // At least 0; a count above the missions there are means all are open.
    int GettingUnlockedLevels();
    // 0 to 2: beyond 2 every tutorial panel has been shown.
    int GetttingFTU();

    void InitializeAdService();
    // Shows the loading panel; one second of game time later the scene is replaced. Asked
    // for while the game runs, the time scale is held until the scene is replaced, so
    // nothing the leaving scene does (a pause on focus loss, a reward's coin pause, a hint)
    // can stop the load; asked for at time scale 0, it waits for the game to run again.
    void LoadLevel(std::string sceneName);
    // A scene load has been asked for and has not happened yet.
    bool navigating() const { return pendingLoads_ > 0; }
    void ActiveLoading();
    void InActiveLoading();
    void ActiveBlockPannel();
    void InActiveBlockPannel();
    void ActiveMusic();
    void InActiveMusic();

    // Call points kept for the screens; the ads they once placed come from placement scripts.
    void ShowInterstitialAdd() {}
    void LoadInterstitialAdd() {}
    void HideBanner() {}
    void ShowBanner(int /*index*/) {}

    void LoadRewardedAdd();
    void ShowRewardedAdd();
    // The ad service reports an earned video: grants the highest pending reward that this
    // scene can grant. A request lasts until it is granted: one whose screen is not here is
    // passed over and kept.
    void onRewardedVideoCompleted();
    void RateUs();

protected:
    void onCreate() override;
    void onFirstFrame() override;
    void onQuit() override;
    void onDestroy() override;
    // Away from the menus the sound stops until the player is back.
    void onFocus(bool focused) override;

private:
    engine::Routine loadAfterWait(std::string sceneName);
    void setPanel(int child, bool visible);
    bool isInstance() const { return instance_.get() == this; }
    void noteRepair(std::string_view key, float stored, float readAs);

    std::set<std::string> repairsNoted_;
    int pendingLoads_ = 0;
    bool listenerPausedForFocus_ = false;

    static inline engine::Ref<GameManager> instance_;
};

}  // namespace game
