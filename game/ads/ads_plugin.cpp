#include "game/ads/ads_plugin.hpp"

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/game_state/game_manager.hpp"

namespace game {

using platform::InterstitialSlot;

ENGINE_DEFINE_KIND(AdsPlugin)

namespace {

// Banner keys: one per kind, and per kind and identifier for the ones that take one.
const std::string kStandard = "standard";
const std::string kBig = "big";
const std::string kExtraBigLeft = "extra big left";
const std::string kExtraBigRight = "extra big right";
std::string withId(const std::string& kind, const std::string& id) { return kind + " " + id; }
const std::string kMission = "mission";

}  // namespace

void AdsPlugin::describe(engine::TypeBuilder<AdsPlugin>& t) {
    t.operation("requestBannerAd", &AdsPlugin::requestBannerAd)
        .operation("requestBigBannerAd", &AdsPlugin::requestBigBannerAd)
        .operation("showBigBannerAd", &AdsPlugin::showBigBannerAd)
        .operation("hideBigBannerAd", &AdsPlugin::hideBigBannerAd)
        .operation("requestExtraBigBannerAdLeft", &AdsPlugin::requestExtraBigBannerAdLeft)
        .operation("showExtraBigBannerAdLeft", &AdsPlugin::showExtraBigBannerAdLeft)
        .operation("hideExtraBigBannerAdLeft", &AdsPlugin::hideExtraBigBannerAdLeft)
        .operation("requestExtraBigBannerAdRight", &AdsPlugin::requestExtraBigBannerAdRight)
        .operation("showExtraBigBannerAdRight", &AdsPlugin::showExtraBigBannerAdRight)
        .operation("hideExtraBigBannerAdRight", &AdsPlugin::hideExtraBigBannerAdRight)
        .operation("requestExtraBigBannerAdLeftWithID", &AdsPlugin::requestExtraBigBannerAdLeftWithID)
        .operation("showExtraBigBannerAdLeftWithID", &AdsPlugin::showExtraBigBannerAdLeftWithID)
        .operation("hideExtraBigBannerAdLeftWithID", &AdsPlugin::hideExtraBigBannerAdLeftWithID)
        .operation("requestExtraBigBannerAdRightWithID", &AdsPlugin::requestExtraBigBannerAdRightWithID)
        .operation("showExtraBigBannerAdRightWithID", &AdsPlugin::showExtraBigBannerAdRightWithID)
        .operation("hideExtraBigBannerAdRightWithID", &AdsPlugin::hideExtraBigBannerAdRightWithID)
        .operation("requestGameBanner", &AdsPlugin::requestGameBanner)
        .operation("requestInterstitialAd", &AdsPlugin::requestInterstitialAd)
        .operation("showInterstitialAd", &AdsPlugin::showInterstitialAd)
        .operation("requestInterstitialPreLoadAd", &AdsPlugin::requestInterstitialPreLoadAd)
        .operation("showInterstitialPreLoadAd", &AdsPlugin::showInterstitialPreLoadAd)
        .operation("requestRewardedVideo", &AdsPlugin::requestRewardedVideo)
        .operation("showRewardedVideo", &AdsPlugin::showRewardedVideo)
        .operation("hideAllAds", &AdsPlugin::hideAllAds)
        .operation("showAllAds", &AdsPlugin::showAllAds);
    // showBannerAd and hideBannerAd come with and without a mission banner identifier,
    // and initiliazePlugin takes a flag: one entry each, choosing by the argument.
    auto& info = t.info();
    info.addOperation({"showBannerAd", engine::Arg::Kind::None, [](engine::Component& c, const engine::Arg& a) {
                           auto& p = static_cast<AdsPlugin&>(c);
                           if (a.kind == engine::Arg::Kind::String)
                               p.showBannerAd(a.s);
                           else if (a.kind == engine::Arg::Kind::None)
                               p.showBannerAd();
                           else
                               throw engine::OperationError("AdsPlugin.showBannerAd takes no argument or an ID");
                       }});
    info.addOperation({"hideBannerAd", engine::Arg::Kind::None, [](engine::Component& c, const engine::Arg& a) {
                           auto& p = static_cast<AdsPlugin&>(c);
                           if (a.kind == engine::Arg::Kind::String)
                               p.hideBannerAd(a.s);
                           else if (a.kind == engine::Arg::Kind::None)
                               p.hideBannerAd();
                           else
                               throw engine::OperationError("AdsPlugin.hideBannerAd takes no argument or an ID");
                       }});
    info.addOperation({"initiliazePlugin", engine::Arg::Kind::Int, [](engine::Component& c, const engine::Arg& a) {
                           if (a.kind != engine::Arg::Kind::Int || (a.i != 0 && a.i != 1))
                               throw engine::OperationError("AdsPlugin.initiliazePlugin takes 1 (consent) or 0");
                           static_cast<AdsPlugin&>(c).initiliazePlugin(a.i == 1);
                       }});
}

void AdsPlugin::onCreate() {
    if (instance_) {
        world().destroy(object());
        return;
    }
    instance_ = this;
    isInstance_ = true;
    world().keepAcrossLoads(object());
    platform::AdNetwork::Callbacks callbacks;
    callbacks.rewardedEarned = [this](platform::RewardedVideoId video) { videoEarned(video); };
    callbacks.rewardedOpened = [this](platform::RewardedVideoId video) { videoOpened(video); };
    callbacks.rewardedClosed = [this](platform::RewardedVideoId) { onRewardedVideoClosed.invoke(); };
    callbacks.interstitialClosed = [](InterstitialSlot slot) {
        if (slot != InterstitialSlot::Preloaded) return;
        if (GameManager* gm = GameManager::Instance()) gm->LoadInterstitialAdd();
    };
    network().setCallbacks(std::move(callbacks));
}

void AdsPlugin::onFrame() {
    if (isInstance_) network().poll();
}

void AdsPlugin::onDestroy() {
    if (isInstance_) network().setCallbacks({});
}

void AdsPlugin::videoOpened(platform::RewardedVideoId video) {
    awaitingReward_.insert(video);
    if (GameManager* gm = GameManager::Instance()) gm->LoadRewardedAdd();
}

void AdsPlugin::videoEarned(platform::RewardedVideoId video) {
    // One reward per video that played: a repeated report, or one for a video that never
    // opened, pays nothing.
    if (awaitingReward_.erase(video) == 0) {
        world().log().info("AdsPlugin: ignoring an earned report for rewarded video " + std::to_string(video) +
                           ": it never played or has been rewarded already");
        return;
    }
    onCompleteRewardedVideo.invoke();
}

platform::AdNetwork& AdsPlugin::network() {
    if (auto* n = world().services().find<platform::AdNetwork>()) return *n;
    if (!ownNetwork_) {
        engine::World* w = &world();
        ownNetwork_ = std::make_unique<platform::SimulatedAdNetwork>([w] { return w->time().unscaledTotal(); });
    }
    return *ownNetwork_;
}

void AdsPlugin::note(const char* call, nlohmann::json args) { network().noteCall(call, args); }

void AdsPlugin::loadBanner(const std::string& key, std::string_view unit, platform::AdSize size,
                           platform::AdPosition position) {
    network().loadBanner(key, unit, size, position);
}

void AdsPlugin::initiliazePlugin(bool consent) {
    note("initiliazePlugin", nlohmann::json::array({consent}));
    network().initialize(MediationSettings::applicationId, consent);
}

void AdsPlugin::requestBannerAd() {
    note("requestBannerAd");
    loadBanner(kStandard, MediationSettings::bannerAdUnitId, MediationSettings::banner1Size,
               MediationSettings::banner1Position);
}
void AdsPlugin::showBannerAd() {
    note("showBannerAd");
    network().showBanner(kStandard);
}
void AdsPlugin::hideBannerAd() {
    note("hideBannerAd");
    network().hideBanner(kStandard);
}

void AdsPlugin::requestBigBannerAd() {
    note("requestBigBannerAd");
    loadBanner(kBig, MediationSettings::banner2AdUnitId, MediationSettings::banner2Size,
               MediationSettings::banner2Position);
}
void AdsPlugin::showBigBannerAd() {
    note("showBigBannerAd");
    network().showBanner(kBig);
}
void AdsPlugin::hideBigBannerAd() {
    note("hideBigBannerAd");
    network().hideBanner(kBig);
}

void AdsPlugin::requestExtraBigBannerAdLeft() {
    note("requestExtraBigBannerAdLeft");
    loadBanner(kExtraBigLeft, MediationSettings::ExtraBigbannerLeftAdUnitId, MediationSettings::ExtraBigBannerSize,
               MediationSettings::ExtraBannerPositionLeft);
}
void AdsPlugin::showExtraBigBannerAdLeft() {
    note("showExtraBigBannerAdLeft");
    network().showBanner(kExtraBigLeft);
}
void AdsPlugin::hideExtraBigBannerAdLeft() {
    note("hideExtraBigBannerAdLeft");
    network().hideBanner(kExtraBigLeft);
}

void AdsPlugin::requestExtraBigBannerAdRight() {
    note("requestExtraBigBannerAdRight");
    loadBanner(kExtraBigRight, MediationSettings::ExtraBigbannerRightAdUnitId, MediationSettings::ExtraBigBannerSize,
               MediationSettings::ExtraBannerPositionright);
}
void AdsPlugin::showExtraBigBannerAdRight() {
    note("showExtraBigBannerAdRight");
    network().showBanner(kExtraBigRight);
}
void AdsPlugin::hideExtraBigBannerAdRight() {
    note("hideExtraBigBannerAdRight");
    network().hideBanner(kExtraBigRight);
}

void AdsPlugin::requestExtraBigBannerAdLeftWithID(std::string ID) {
    note("requestExtraBigBannerAdLeftWithID", nlohmann::json::array({ID}));
    loadBanner(withId(kExtraBigLeft, ID), ID, MediationSettings::ExtraBigBannerSizeSmall,
               MediationSettings::ExtraBannerPositionLeft);
}
void AdsPlugin::showExtraBigBannerAdLeftWithID(std::string ID) {
    note("showExtraBigBannerAdLeftWithID", nlohmann::json::array({ID}));
    network().showBanner(withId(kExtraBigLeft, ID));
}
void AdsPlugin::hideExtraBigBannerAdLeftWithID(std::string ID) {
    note("hideExtraBigBannerAdLeftWithID", nlohmann::json::array({ID}));
    network().hideBanner(withId(kExtraBigLeft, ID));
}

void AdsPlugin::requestExtraBigBannerAdRightWithID(std::string ID) {
    note("requestExtraBigBannerAdRightWithID", nlohmann::json::array({ID}));
    loadBanner(withId(kExtraBigRight, ID), ID, MediationSettings::ExtraBigBannerSizeSmall,
               MediationSettings::ExtraBannerPositionright);
}
void AdsPlugin::showExtraBigBannerAdRightWithID(std::string ID) {
    note("showExtraBigBannerAdRightWithID", nlohmann::json::array({ID}));
    network().showBanner(withId(kExtraBigRight, ID));
}
void AdsPlugin::hideExtraBigBannerAdRightWithID(std::string ID) {
    note("hideExtraBigBannerAdRightWithID", nlohmann::json::array({ID}));
    network().hideBanner(withId(kExtraBigRight, ID));
}

void AdsPlugin::requestGameBanner(std::string ID) {
    note("requestGameBanner", nlohmann::json::array({ID}));
    loadBanner(withId(kMission, ID), ID, MediationSettings::BannerGamePlay, MediationSettings::BannerGamePlayPosition);
}
void AdsPlugin::showBannerAd(std::string ID) {
    note("showBannerAd", nlohmann::json::array({ID}));
    network().showBanner(withId(kMission, ID));
}
void AdsPlugin::hideBannerAd(std::string ID) {
    note("hideBannerAd", nlohmann::json::array({ID}));
    network().hideBanner(withId(kMission, ID));
}

void AdsPlugin::requestInterstitialAd(std::string unitId) {
    note("requestInterstitialAd", nlohmann::json::array({unitId}));
    network().loadInterstitial(InterstitialSlot::Simple, unitId);
}
void AdsPlugin::showInterstitialAd(std::string unitId) {
    note("showInterstitialAd", nlohmann::json::array({unitId}));
    network().showInterstitial(InterstitialSlot::Simple);
}
void AdsPlugin::requestInterstitialPreLoadAd(std::string unitId) {
    note("requestInterstitialPreLoadAd", nlohmann::json::array({unitId}));
    network().loadInterstitial(InterstitialSlot::Preloaded, unitId);
}
void AdsPlugin::showInterstitialPreLoadAd(std::string unitId) {
    note("showInterstitialPreLoadAd", nlohmann::json::array({unitId}));
    network().showInterstitial(InterstitialSlot::Preloaded);
}

void AdsPlugin::requestRewardedVideo(std::string unitId) {
    note("requestRewardedVideo", nlohmann::json::array({unitId}));
    network().loadRewarded(unitId);
}
void AdsPlugin::showRewardedVideo() {
    note("showRewardedVideo");
    network().showRewarded();
}
bool AdsPlugin::rewardedAvailable() {
    note("rewardedAvailable");
    return network().rewardedReady();
}

void AdsPlugin::hideAllAds() {
    note("hideAllAds");
    HideAllAds.invoke();
}
void AdsPlugin::showAllAds() {
    note("showAllAds");
    ShowAllAds.invoke();
}

}  // namespace game
