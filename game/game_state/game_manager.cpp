#include "game/game_state/game_manager.hpp"

#include <cstdint>
#include <limits>

#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/saved_keys.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"

namespace game {

ENGINE_DEFINE_KIND(GameManager)

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
    t.field("canvas", &GameManager::canvas)
        .field("levelNo", &GameManager::levelNo)
        .field("gunNumber", &GameManager::gunNumber)
        .field("healthRewardCheck", &GameManager::healthRewardCheck)
        .field("coinsRewardCheck500", &GameManager::coinsRewardCheck500)
        .field("doubleRewardCheck", &GameManager::doubleRewardCheck)
        .field("addIndexLevelRestart", &GameManager::addIndexLevelRestart)
        .field("musicIntensity", &GameManager::musicIntensity)
        .field("soundIntensity", &GameManager::soundIntensity)
        .field("aud", &GameManager::aud)
        .field("storePageAddress", &GameManager::storePageAddress)
        .operation("UpdatingEnergy", &GameManager::UpdatingEnergy)
        .operation("UpdatingRating", &GameManager::UpdatingRating)
        .operation("UpdatingUnlockedLevel", &GameManager::UpdatingUnlockedLevel)
        .operation("InitializeAdService", &GameManager::InitializeAdService)
        .operation("LoadLevel", &GameManager::LoadLevel)
        .operation("ActiveLoading", &GameManager::ActiveLoading)
        .operation("InActiveLoading", &GameManager::InActiveLoading)
        .operation("ActiveBlockPannel", &GameManager::ActiveBlockPannel)
        .operation("InActiveBlockPannel", &GameManager::InActiveBlockPannel)
        .operation("ActiveMusic", &GameManager::ActiveMusic)
        .operation("InActiveMusic", &GameManager::InActiveMusic)
        .operation("ShowInterstitialAdd", &GameManager::ShowInterstitialAdd)
        .operation("LoadInterstitialAdd", &GameManager::LoadInterstitialAdd)
        .operation("HideBanner", &GameManager::HideBanner)
        .operation("ShowBanner", &GameManager::ShowBanner)
        .operation("LoadRewardedAdd", &GameManager::LoadRewardedAdd)
        .operation("ShowRewardedAdd", &GameManager::ShowRewardedAdd)
        .operation("onRewardedVideoCompleted", &GameManager::onRewardedVideoCompleted)
        .operation("RateUs", &GameManager::RateUs);
    // The setter by name, for controls and scripts (the getter is read through the store).
    t.info().addOperation({"Money", engine::Arg::Kind::Float, [](engine::Component& c, const engine::Arg& a) {
                               static_cast<GameManager&>(c).Money(engine::detail::argValue<float>(a, "GameManager.Money"));
                           }});
}

namespace {
platform::SettingsStore& store(engine::World& w) { return w.services().get<platform::SettingsStore>(); }
}  // namespace

// --- Lifetime ------------------------------------------------------------------------

void GameManager::onCreate() {
    if (instance_) {
        // A scene loaded again brings its own copy: the first manager stays as it is.
        world().destroy(object());
        return;
    }
    instance_ = this;
    world().keepAcrossLoads(object());
    aud = object().get<engine::audio::AudioSource>();
}

void GameManager::onFirstFrame() {
    if (!isInstance()) return;
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->onCompleteRewardedVideo.add(*this, "onRewardedVideoCompleted", [this] { onRewardedVideoCompleted(); });
    else
        world().log().error("GameManager: no ad service in the first scene; rewarded videos will grant nothing");
    UpdatingEnergy(10);
    auto& s = store(world());
    s.setFloat(keys::MusicIntensity, 0.8f);
    s.setFloat(keys::SoundIntensity, 0.5f);
    musicIntensity = s.getFloat(keys::MusicIntensity, 0.8f);
    soundIntensity = s.getFloat(keys::SoundIntensity, 0.5f);
}

void GameManager::onQuit() {
    if (!isInstance()) return;
    analytics::gameExited(world(), levelNo + 1);
}

void GameManager::onFocus(bool focused) {
    // A mission pauses itself and a cut scene plays on; only the menus are left here.
    if (!isInstance() || world().findFirstOfKind("LevelManager") || world().findFirstOfKind("CutSceneManager"))
        return;
    if (auto* audio = engine::audio::AudioSystem::of(world())) audio->setListenerPaused(!focused);
}

// --- Saved progress -----------------------------------------------------------------

float GameManager::Money() {
    auto& s = store(world());
    float money = s.getFloat(keys::Money, 0);
    if (money == 0.0f) {
        s.setFloat(keys::Money, 1000.0f);
        money = s.getFloat(keys::Money, 0);
    }
    return money;
}

void GameManager::Money(float value) { store(world()).setFloat(keys::Money, value); }

void GameManager::UpdatingEnergy(int pow) { store(world()).setInt(keys::TotalEnergy, pow); }

int GameManager::GettingEnery() { return store(world()).getInt(keys::TotalEnergy, 0); }

void GameManager::UpdatingRating(float rat) { store(world()).setFloat(keys::levelRating(levelNo), rat); }

float GameManager::GettingRating(int no) { return store(world()).getFloat(keys::levelRating(no), 0); }

void GameManager::UpdatingUnlockedLevel() {
    auto& s = store(world());
    std::int32_t count = s.getInt(keys::UnlockedLevel, 0);
    // No bound of its own, but a raise never wraps around to a negative count.
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    s.setInt(keys::UnlockedLevel, count);
    s.flush();
    world().log().error("New level unlocked " + std::to_string(count));
}

int GameManager::GettingUnlockedLevels() { return store(world()).getInt(keys::UnlockedLevel, 0); }

int GameManager::GetttingFTU() { return store(world()).getInt(keys::FTU, 0); }

// --- Scene flow and overlays --------------------------------------------------------

void GameManager::LoadLevel(std::string sceneName) {
    ActiveLoading();
    startRoutine(loadAfterWait(std::move(sceneName)));
}

engine::Routine GameManager::loadAfterWait(std::string sceneName) {
    // Game time: a load asked for while the game is paused waits for it to run again.
    co_await engine::seconds(1);
    world().loadScene(sceneName);
}

void GameManager::setPanel(int child, bool visible) {
    if (!canvas) {
        world().log().error("GameManager on '" + object().path() + "' has no overlay canvas");
        return;
    }
    if (engine::SceneObject* panel = canvas->child(child))
        panel->setActive(visible);
    else
        world().log().error("GameManager overlay canvas '" + canvas->path() + "' has no child " +
                            std::to_string(child));
}

void GameManager::ActiveLoading() { setPanel(0, true); }
void GameManager::InActiveLoading() { setPanel(0, false); }
void GameManager::ActiveBlockPannel() { setPanel(1, true); }
void GameManager::InActiveBlockPannel() { setPanel(1, false); }

void GameManager::ActiveMusic() {
    if (aud) aud->Play();
}

void GameManager::InActiveMusic() {
    if (aud) aud->Stop();
}

// --- Ads and rewards ------------------------------------------------------------------

void GameManager::InitializeAdService() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->initiliazePlugin(MediationSettings::userConsent);
}

void GameManager::LoadRewardedAdd() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->requestRewardedVideo(std::string(MediationSettings::rewardedAdUnitId));
}

void GameManager::ShowRewardedAdd() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->showRewardedVideo();
}

void GameManager::onRewardedVideoCompleted() {
    // The mission controller and the main menu grant the rewards; each lives in its own scene.
    engine::Component* mission = world().findFirstOfKind("LevelManager");
    engine::Component* menu = world().findFirstOfKind("MainMenuG");
    // A request left pending in a scene that is gone can no longer be granted; it must not
    // take the place of the reward this video was watched for.
    auto dropIfGone = [&](bool& flag, engine::Component* grantor, const char* what) {
        if (!flag || grantor) return;
        flag = false;
        world().log().info(std::string("Rewarded video: the pending ") + what + " has nothing to grant it here");
    };
    dropIfGone(healthRewardCheck, mission, "health refill");
    dropIfGone(coinsRewardCheck500, menu, "500 coins");
    dropIfGone(doubleRewardCheck, mission, "double reward");

    const int n = levelNo + 1;
    if (healthRewardCheck) {
        mission->call("onRewardedVideoCompleted");
        analytics::healthRefilled(world(), n);
        healthRewardCheck = false;
    } else if (coinsRewardCheck500) {
        menu->call("onRewardedVideoCompletedCoins", engine::Arg::of(500));
        analytics::coinsRewarded(world(), n);
        coinsRewardCheck500 = false;
    } else if (doubleRewardCheck) {
        mission->call("watchVideoToDoubleReward");
        analytics::rewardDoubled(world(), n);
        doubleRewardCheck = false;
    }
}

void GameManager::RateUs() {
    if (auto* device = world().services().find<platform::Device>()) device->openAddress(storePageAddress);
}

}  // namespace game
