#include "game/game_state/game_manager.hpp"
#include "game/game_state/player_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/world.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/mission/level_manager.hpp"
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
                               static_cast<GameManager&>(c).Money(
                                   engine::detail::argValue<float>(a, "GameManager.Money"));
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
    if (auto* s = world().services().find<platform::SettingsStore>()) {
        preferences = readPreferences(*s, &world().log());
        if (auto* audio = engine::audio::AudioSystem::of(world())) audio->setHrtf(readHeadphones(*s));
    }
    world().services().set<engine::Preferences>(&preferences);
}

void GameManager::onDestroy() {
    if (world().services().find<engine::Preferences>() == &preferences)
        world().services().set<engine::Preferences>(nullptr);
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
    if (!isInstance()) return;
    auto* audio = engine::audio::AudioSystem::of(world());
    if (!audio) return;
    // The sound stopped for the menus comes back with the player, whichever scene has
    // arrived meanwhile (a load that went on while they were away).
    if (focused) {
        if (listenerPausedForFocus_) audio->setListenerPaused(false);
        listenerPausedForFocus_ = false;
        return;
    }
    // A mission pauses itself and a cut scene plays on; only the menus are left here.
    if (world().findFirstOfKind("LevelManager") || world().findFirstOfKind("CutSceneManager")) return;
    audio->setListenerPaused(true);
    listenerPausedForFocus_ = true;
}

// --- Saved progress -----------------------------------------------------------------

namespace {

bool soundBalance(float coins) { return coins >= 0 && !std::isinf(coins); }  // false for NaN too

float soundRating(float rating) { return std::isnan(rating) ? 0.0f : std::clamp(rating, 0.0f, 100.0f); }

}  // namespace

void GameManager::noteRepair(std::string_view key, float stored, float readAs) {
    std::string line = "GameManager: the stored \"" + std::string(key) + "\" " + engine::ui::numberText(stored) +
                       " is not a value the game keeps; it reads as " + engine::ui::numberText(readAs);
    if (repairsNoted_.insert(line).second) world().log().info(line);
}

float GameManager::Money() {
    auto& s = store(world());
    float money = s.getFloat(keys::Money, 0);
    if (money == 0.0f) {
        s.setFloat(keys::Money, 1000.0f);
        money = s.getFloat(keys::Money, 0);
    }
    if (!soundBalance(money)) {
        noteRepair(keys::Money, money, 0);
        return 0;
    }
    return money;
}

void GameManager::Money(float value) {
    // Callers write the sum of their change: one below nothing is their fault, and the
    // balance stays as it was rather than becoming a debt the next read cannot show.
    if (!soundBalance(value)) {
        world().log().error("GameManager: refusing to store a balance of " + engine::ui::numberText(value) + " coins");
        return;
    }
    store(world()).setFloat(keys::Money, value);
}

void GameManager::UpdatingEnergy(int pow) { store(world()).setInt(keys::TotalEnergy, pow); }

int GameManager::GettingEnery() {
    const int stored = store(world()).getInt(keys::TotalEnergy, 0);
    if (stored >= 0) return stored;
    noteRepair(keys::TotalEnergy, static_cast<float>(stored), 0);
    return 0;
}

void GameManager::UpdatingRating(float rat) { store(world()).setFloat(keys::levelRating(levelNo), soundRating(rat)); }

float GameManager::GettingRating(int no) {
    const std::string key = keys::levelRating(no);
    const float stored = store(world()).getFloat(key, 0);
    const float rating = soundRating(stored);
    if (rating != stored) noteRepair(key, stored, rating);
    return rating;
}

void GameManager::UpdatingUnlockedLevel() {
    // Raised from the count as read, so a tampered negative count becomes 1, not -2.
    std::int32_t count = GettingUnlockedLevels();
    // No bound of its own, but a raise never wraps around to a negative count.
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    auto& s = store(world());
    s.setInt(keys::UnlockedLevel, count);
    s.flush();
    world().log().error("New level unlocked " + std::to_string(count));
}

int GameManager::GettingUnlockedLevels() {
    const int stored = store(world()).getInt(keys::UnlockedLevel, 0);
    if (stored >= 0) return stored;
    noteRepair(keys::UnlockedLevel, static_cast<float>(stored), 0);
    return 0;
}

int GameManager::GetttingFTU() {
    const int stored = store(world()).getInt(keys::FTU, 0);
    const int stage = std::clamp(stored, 0, 2);
    if (stage != stored) noteRepair(keys::FTU, static_cast<float>(stored), static_cast<float>(stage));
    return stage;
}

// --- Scene flow and overlays --------------------------------------------------------

void GameManager::LoadLevel(std::string sceneName) {
    ActiveLoading();
    if (time().scale() > 0) time().holdScale();
    ++pendingLoads_;
    startRoutine(loadAfterWait(std::move(sceneName)));
}

engine::Routine GameManager::loadAfterWait(std::string sceneName) {
    // Game time: a load asked for while the game is paused waits for it to run again.
    co_await engine::seconds(1);
    world().loadScene(sceneName);
    // The scene is replaced at the start of the next frame whatever the scale is then.
    if (--pendingLoads_ == 0) time().releaseScale();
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
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->requestRewardedVideo(std::string(MediationSettings::rewardedAdUnitId));
}

void GameManager::ShowRewardedAdd() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->showRewardedVideo();
}

namespace {

// The rewards in the order one video grants them: the screen kind that grants each, with
// its operation and argument, and the analytics moment sent after the grant.
struct Reward {
    bool GameManager::*requested;
    const char* grantor;
    const char* operation;
    int amount;  // the operation's argument; 0 for none
    void (*sent)(engine::World&, int);
    const char* name;
};
constexpr Reward kRewards[] = {
    {&GameManager::healthRewardCheck, "LevelManager", "onRewardedVideoCompleted", 0, analytics::healthRefilled,
     "health refill"},
    {&GameManager::coinsRewardCheck500, "MainMenuG", "onRewardedVideoCompletedCoins", 500, analytics::coinsRewarded,
     "500 coins"},
    {&GameManager::doubleRewardCheck, "LevelManager", "watchVideoToDoubleReward", 0, analytics::rewardDoubled,
     "double reward"},
};

// The object that grants the reward here, if any. A double reward is paid only by a mission
// controller whose mission has been won: a later mission has nothing to double.
engine::Component* grantorHere(engine::World& world, const Reward& r) {
    engine::Component* c = world.findFirstOfKind(r.grantor);
    if (auto* mission = dynamic_cast<LevelManager*>(c);
        mission && r.requested == &GameManager::doubleRewardCheck && !mission->levelcompleteFlag)
        return nullptr;
    return c;
}

}  // namespace

void GameManager::onRewardedVideoCompleted() {
    for (const Reward& r : kRewards) {
        if (!(this->*r.requested)) continue;
        engine::Component* grantor = grantorHere(world(), r);
        if (!grantor) {
            // Kept for a scene that can grant it; it must not take the place of the reward
            // this video was watched for.
            world().log().info(std::string("Rewarded video: the pending ") + r.name +
                               " has nothing to grant it here and stays pending");
            continue;
        }
        platform::SettingsTransaction grant(store(world()));  // a reward's writes land together
        grantor->call(r.operation, r.amount ? engine::Arg::of(r.amount) : engine::Arg{});
        r.sent(world(), levelNo + 1);
        this->*r.requested = false;
        return;
    }
}

void GameManager::RateUs() {
    if (auto* device = world().services().find<platform::Device>()) device->openAddress(storePageAddress);
}

}  // namespace game
