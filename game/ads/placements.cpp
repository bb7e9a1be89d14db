/*
 * Ties ad calls to the life of scene objects: when a script's object becomes active or inactive,
 * the script requests, shows or hides its ad through AdsPlugin. Broadcast banners also join the
 * lists that hide and show all ads, and leave them on deactivation. The rewarded scripts either
 * poll for a loaded video in a timed routine or mirror the network's readiness on a button each
 * frame. Without an AdsPlugin instance the ad calls are skipped.
 */
#include "game/ads/placements.hpp"

#include "engine/describe.hpp"
#include "engine/ui/button.hpp"
#include "engine/world.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/ads/mediation_settings.hpp"

namespace game {

// BroadcastBanner is not registered, only the concrete scripts that share its behaviour.
void registerAdPlacementKinds(engine::TypeRegistry& types) {
    types.of<Banner1EnableAndDisableScript>();
    types.of<Banner2EnableAndDisableScript>();
    types.of<ExtraBigBannerLeftEnableAndDisableScript>();
    types.of<ExtraBigBannerRightEnableAndDisableScript>();
    types.of<extraBigBannerWithIDLeftEnableDisable>();
    types.of<extraBigBannerWithIDRightEnableDisable>();
    types.of<BannerGamePlayEnable>();
    types.of<InterstitailSimpleEnableAndDisableScript>();
    types.of<InterstitailPreLoadEnableAndDisableScript>();
    types.of<AdsActivatorDeActovatorScript>();
    types.of<RewardedAdsCoinGet>();
    types.of<RewardedVideoButton>();
    types.of<ShowHalfScreenBanner>();
}

namespace {
// The AdsPlugin calls take std::string, to which a string_view does not convert implicitly.
std::string unit(std::string_view id) { return std::string(id); }
}  // namespace

// --- Standard banner ----------------------------------------------------------------

ENGINE_DEFINE_KIND(Banner1EnableAndDisableScript)

void Banner1EnableAndDisableScript::describe(engine::TypeBuilder<Banner1EnableAndDisableScript>& t) {
    t.field("ShowBanner", &Banner1EnableAndDisableScript::ShowBanner)
        .operation("ShowAd", &Banner1EnableAndDisableScript::ShowAd)
        .operation("HideAd", &Banner1EnableAndDisableScript::HideAd);
}

namespace {

void standardBanner(bool showIt) {
    AdsPlugin* ads = AdsPlugin::Instance();
    if (!ads) return;
    if (showIt) {
        // The show step passes the network only a key, so the request, which carries unit, size
        // and position, has to come first.
        ads->requestBannerAd();
        ads->showBannerAd();
    } else {
        ads->hideBannerAd();
    }
}

}  // namespace

// Deactivation does the opposite of activation. With ShowBanner true the banner shows while the
// object is active; with it false the object hides the banner while active and brings it back when
// it goes.
void Banner1EnableAndDisableScript::onActivate() { standardBanner(ShowBanner); }
void Banner1EnableAndDisableScript::onDeactivate() { standardBanner(!ShowBanner); }

// --- Banners on the broadcast lists ----------------------------------------------------

void BroadcastBanner::showNow() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) {
        ads->banner(BannerStep::Request, slot(), unitId());
        ads->banner(BannerStep::Show, slot(), unitId());
    }
}

void BroadcastBanner::hideNow() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->banner(BannerStep::Hide, slot(), unitId());
}

// Makes no request, unlike showNow, so it relies on one made earlier under the same slot and unit.
// It does not look at flag() either: a showAllAds call reaches a script that hid its banner on
// activation too.
void BroadcastBanner::ShowAd() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->banner(BannerStep::Show, slot(), unitId());
}

void BroadcastBanner::HideAd() { hideNow(); }

void BroadcastBanner::onActivate() {
    // Joining under the same name again keeps one entry per script.
    AdsPlugin::HideAllAds.add(*this, "HideAd", [this] { HideAd(); });
    // Both lists are static, so a script can join even while there is no AdsPlugin instance. The
    // callbacks then do nothing until one exists.
    AdsPlugin::ShowAllAds.add(*this, "ShowAd", [this] { ShowAd(); });
    if (flag())
        showNow();
    else
        hideNow();
}

void BroadcastBanner::onDeactivate() {
    if (flag())
        hideNow();
    else
        showNow();
    // Once off both lists, an inactive script no longer answers hideAllAds or showAllAds, which
    // could otherwise bring back a banner whose object is switched off.
    AdsPlugin::HideAllAds.remove(*this, "HideAd");
    AdsPlugin::ShowAllAds.remove(*this, "ShowAd");
}

// Adds the two operations the broadcast banners have in common; each script registers its own
// fields, since their names differ.
template <class T>
void describeBroadcastBanner(engine::TypeBuilder<T>& t) {
    t.operation("ShowAd", &BroadcastBanner::ShowAd).operation("HideAd", &BroadcastBanner::HideAd);
}

ENGINE_DEFINE_KIND(Banner2EnableAndDisableScript)

void Banner2EnableAndDisableScript::describe(engine::TypeBuilder<Banner2EnableAndDisableScript>& t) {
    t.field("ShowBigBanner", &Banner2EnableAndDisableScript::ShowBigBanner);
    describeBroadcastBanner(t);
}

ENGINE_DEFINE_KIND(ExtraBigBannerLeftEnableAndDisableScript)

void ExtraBigBannerLeftEnableAndDisableScript::describe(
    engine::TypeBuilder<ExtraBigBannerLeftEnableAndDisableScript>& t) {
    t.field("ShowExtraBigBanner", &ExtraBigBannerLeftEnableAndDisableScript::ShowExtraBigBanner);
    describeBroadcastBanner(t);
}

ENGINE_DEFINE_KIND(ExtraBigBannerRightEnableAndDisableScript)

void ExtraBigBannerRightEnableAndDisableScript::describe(
    engine::TypeBuilder<ExtraBigBannerRightEnableAndDisableScript>& t) {
    t.field("ShowExtraBigBanner", &ExtraBigBannerRightEnableAndDisableScript::ShowExtraBigBanner);
    describeBroadcastBanner(t);
}

ENGINE_DEFINE_KIND(extraBigBannerWithIDLeftEnableDisable)

void extraBigBannerWithIDLeftEnableDisable::describe(engine::TypeBuilder<extraBigBannerWithIDLeftEnableDisable>& t) {
    t.field("ShowExtraBigBanner", &extraBigBannerWithIDLeftEnableDisable::ShowExtraBigBanner)
        .field("ID", &extraBigBannerWithIDLeftEnableDisable::ID);
    describeBroadcastBanner(t);
}

ENGINE_DEFINE_KIND(extraBigBannerWithIDRightEnableDisable)

void extraBigBannerWithIDRightEnableDisable::describe(engine::TypeBuilder<extraBigBannerWithIDRightEnableDisable>& t) {
    t.field("ShowExtraBigBanner", &extraBigBannerWithIDRightEnableDisable::ShowExtraBigBanner)
        .field("ID", &extraBigBannerWithIDRightEnableDisable::ID);
    describeBroadcastBanner(t);
}

// --- Mission banner -------------------------------------------------------------------

ENGINE_DEFINE_KIND(BannerGamePlayEnable)

void BannerGamePlayEnable::describe(engine::TypeBuilder<BannerGamePlayEnable>& t) {
    t.field("ID", &BannerGamePlayEnable::ID)
        .field("EnableCheck", &BannerGamePlayEnable::EnableCheck)
        .field("DisableCheck", &BannerGamePlayEnable::DisableCheck);
}

// The identifier becomes part of the banner's key, so hiding works only with the same ID that was
// used to request it.
void BannerGamePlayEnable::apply(bool showIt) {
    AdsPlugin* ads = AdsPlugin::Instance();
    if (!ads) return;
    if (showIt) {
        ads->requestGameBanner(ID);
        ads->showBannerAd(ID);
    } else {
        ads->hideBannerAd(ID);
    }
}

void BannerGamePlayEnable::onActivate() { apply(EnableCheck); }
// DisableCheck is passed on as it stands, not inverted as in the other banner scripts. EnableCheck
// true with DisableCheck false shows the banner only while the object is active; both true
// requests and shows it again on deactivation.
void BannerGamePlayEnable::onDeactivate() { apply(DisableCheck); }

// --- Interstitials ----------------------------------------------------------------------

ENGINE_DEFINE_KIND(InterstitailSimpleEnableAndDisableScript)
void InterstitailSimpleEnableAndDisableScript::describe(
    engine::TypeBuilder<InterstitailSimpleEnableAndDisableScript>&) {}

// Request and show follow each other in the same call, with no wait for loading between them.
// Deactivation has no counterpart here.
void InterstitailSimpleEnableAndDisableScript::onActivate() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) {
        ads->requestInterstitialAd(unit(MediationSettings::InterstitialSimpleLoadAdUnitId));
        ads->showInterstitialAd(unit(MediationSettings::InterstitialSimpleLoadAdUnitId));
    }
}

ENGINE_DEFINE_KIND(InterstitailPreLoadEnableAndDisableScript)
void InterstitailPreLoadEnableAndDisableScript::describe(
    engine::TypeBuilder<InterstitailPreLoadEnableAndDisableScript>&) {}

// Both interstitial constants hold the same unit, so it is the slot that sets this script apart:
// closing a preloaded interstitial makes AdsPlugin ask GameManager for another.
void InterstitailPreLoadEnableAndDisableScript::onActivate() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) {
        ads->requestInterstitialPreLoadAd(unit(MediationSettings::InterstitialPreLoadAdUnitId));
        ads->showInterstitialPreLoadAd(unit(MediationSettings::InterstitialPreLoadAdUnitId));
    }
}

// --- Hide and show everything ----------------------------------------------------------

ENGINE_DEFINE_KIND(AdsActivatorDeActovatorScript)
void AdsActivatorDeActovatorScript::describe(engine::TypeBuilder<AdsActivatorDeActovatorScript>&) {}

// Calls are not counted: with two such objects active, the first to become inactive already shows
// all ads again.
void AdsActivatorDeActovatorScript::onActivate() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->hideAllAds();
}

void AdsActivatorDeActovatorScript::onDeactivate() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->showAllAds();
}

// --- Rewarded video button ---------------------------------------------------------------

ENGINE_DEFINE_KIND(RewardedAdsCoinGet)

void RewardedAdsCoinGet::describe(engine::TypeBuilder<RewardedAdsCoinGet>& t) {
    t.field("rewardButton", &RewardedAdsCoinGet::rewardButton)
        .field("check", &RewardedAdsCoinGet::check)
        .operation("RequestRewardedVideo", &RewardedAdsCoinGet::RequestRewardedVideo)
        .operation("ShowRewardedVideo", &RewardedAdsCoinGet::ShowRewardedVideo)
        .operation("VideoAdLoaded", &RewardedAdsCoinGet::VideoAdLoaded)
        .operation("adResumeOnVideoComplete", &RewardedAdsCoinGet::adResumeOnVideoComplete);
}

void RewardedAdsCoinGet::onActivate() {
    // The handler is joined only if the plugin exists at this moment, while the request and its
    // polling start either way.
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->onCompleteRewardedVideo.add(*this, "adResumeOnVideoComplete", [this] { adResumeOnVideoComplete(); });
    RequestRewardedVideo();
}

void RewardedAdsCoinGet::onDeactivate() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->onCompleteRewardedVideo.remove(*this, "adResumeOnVideoComplete");
}

void RewardedAdsCoinGet::RequestRewardedVideo() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->requestRewardedVideo(unit(MediationSettings::rewardedAdUnitId));
    // One wait for a video at a time, however often a video is asked for.
    stopRoutine(polling_);
    polling_ = startRoutine(waitForVideo());
}

engine::Routine RewardedAdsCoinGet::waitForVideo() {
    while (true) {
        // The pause comes first, so even a video that is ready at once is noticed one poll
        // interval later.
        co_await engine::realSeconds(kPollSeconds);
        AdsPlugin* ads = AdsPlugin::Instance();
        // The check flag is tested last, so while it is false the loop goes on polling, and each
        // round is a noted call.
        if (ads && ads->rewardedAvailable() && check) {
            // Lowered so that a later wait cannot light the button again until restAfterVideo
            // raises the flag.
            check = false;
            VideoAdLoaded();
            co_return;
        }
    }
}

void RewardedAdsCoinGet::VideoAdLoaded() {
    if (rewardButton) rewardButton->setActive(true);
}

// The button goes off even if there was no plugin to show a video. The rest is counted from this
// call, not from the moment the video closes.
void RewardedAdsCoinGet::ShowRewardedVideo() {
    if (AdsPlugin* ads = AdsPlugin::Instance()) ads->showRewardedVideo();
    check = false;
    if (rewardButton) rewardButton->setActive(false);
    startRoutine(restAfterVideo());
}

engine::Routine RewardedAdsCoinGet::restAfterVideo() {
    co_await engine::realSeconds(kRestSeconds);
    // The flag goes up before the new request so that the wait it starts can succeed. That request
    // replaces any wait still running, so overlapping rests leave one poll.
    check = true;
    RequestRewardedVideo();
}

// --- A rewarded video's button while its video loads ----------------------------------------

ENGINE_DEFINE_KIND(RewardedVideoButton)

void RewardedVideoButton::describe(engine::TypeBuilder<RewardedVideoButton>& t) {
    t.field("caption", &RewardedVideoButton::caption)
        .field("loading", &RewardedVideoButton::loading)
        .field("spinner", &RewardedVideoButton::spinner);
}

const char* RewardedVideoButton::spinnerMark(double seconds) {
    // A half-filled circle turning clockwise, a quarter at a time.
    static constexpr const char* kMarks[] = {"\u25D0", "\u25D3", "\u25D1", "\u25D2"};
    // The negated comparison also catches NaN, which a plain test for less than zero would let
    // through to the integer cast below.
    if (!(seconds >= 0)) seconds = 0;
    // Each mark lasts kTurnSeconds. At 5.5 times that the cast cuts the quotient to 5, and 5 % 4 =
    // 1 picks the second mark.
    return kMarks[static_cast<long long>(seconds / kTurnSeconds) % 4];
}

// Updating here as well gives the button the right state before its first frame step.
void RewardedVideoButton::onActivate() { show(); }
void RewardedVideoButton::onFrame() { show(); }

void RewardedVideoButton::show() {
    // The network's own state, not AdsPlugin::rewardedAvailable: that one is a noted call,
    // and asking every frame would flood the automation's record of ad calls.
    AdsPlugin* ads = AdsPlugin::Instance();
    ready_ = ads && ads->network().rewardedReady();
    if (auto* button = object().get<engine::ui::Button>()) button->setInteractable(ready_);
    // The caption belongs on when a video is ready and the loading object when none is, hence the
    // opposite comparisons. Each is switched only when its state is wrong, which avoids a
    // setActive call on every frame.
    if (caption && caption->activeSelf() != ready_) caption->setActive(ready_);
    if (loading && loading->activeSelf() == ready_) loading->setActive(!ready_);
    // Unscaled time keeps the mark turning even when game time is slowed or stopped.
    if (spinner && !ready_) spinner->text = spinnerMark(time().unscaledTotal());
}

// --- Half-screen banner -------------------------------------------------------------------

ENGINE_DEFINE_KIND(ShowHalfScreenBanner)
void ShowHalfScreenBanner::describe(engine::TypeBuilder<ShowHalfScreenBanner>&) {}

}  // namespace game
