/*
 * Turns named ad calls from scenes and game code into calls on one ad network, and the network's
 * reports into game callbacks. Banner calls go through a table that gives each slot its key, unit,
 * size, position and operation names; interstitial and rewarded calls go straight through. An
 * operation is noted first and carried out second. The first instance created registers the
 * network callbacks, polls the network on each frame and clears the callbacks when destroyed; a
 * later copy removes itself and does none of this.
 */
#include "game/ads/ads_plugin.hpp"

#include <stdexcept>
#include <string_view>

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/game_state/game_manager.hpp"

namespace game {

using platform::InterstitialSlot;

ENGINE_DEFINE_KIND(AdsPlugin)

namespace {

using Slot = BannerSlot;
using Step = BannerStep;

// Every banner slot: its network key (followed by the unit identifier for the slots that
// take one), its unit, size and place, and the operation name of each step.
struct BannerSlotInfo {
    Slot slot;
    const char* key;
    std::string_view unit;  // empty: the identifier given is the unit
    platform::AdSize size;
    platform::AdPosition position;
    // Indexed by the numeric value of BannerStep, so the order here must match that enum.
    const char* calls[3];  // request, show, hide
};
using M = MediationSettings;
constexpr BannerSlotInfo kBannerSlots[] = {
    {Slot::Standard,
     "standard",
     M::bannerAdUnitId,
     M::banner1Size,
     M::banner1Position,
     {"requestBannerAd", "showBannerAd", "hideBannerAd"}},
    {Slot::Big,
     "big",
     M::banner2AdUnitId,
     M::banner2Size,
     M::banner2Position,
     {"requestBigBannerAd", "showBigBannerAd", "hideBigBannerAd"}},
    {Slot::ExtraBigLeft,
     "extra big left",
     M::ExtraBigbannerLeftAdUnitId,
     M::ExtraBigBannerSize,
     M::ExtraBannerPositionLeft,
     {"requestExtraBigBannerAdLeft", "showExtraBigBannerAdLeft", "hideExtraBigBannerAdLeft"}},
    {Slot::ExtraBigRight,
     "extra big right",
     M::ExtraBigbannerRightAdUnitId,
     M::ExtraBigBannerSize,
     M::ExtraBannerPositionright,
     {"requestExtraBigBannerAdRight", "showExtraBigBannerAdRight", "hideExtraBigBannerAdRight"}},
    {Slot::ExtraBigLeftWithId,
     "extra big left",
     {},
     M::ExtraBigBannerSizeSmall,
     M::ExtraBannerPositionLeft,
     {"requestExtraBigBannerAdLeftWithID", "showExtraBigBannerAdLeftWithID", "hideExtraBigBannerAdLeftWithID"}},
    {Slot::ExtraBigRightWithId,
     "extra big right",
     {},
     M::ExtraBigBannerSizeSmall,
     M::ExtraBannerPositionright,
     {"requestExtraBigBannerAdRightWithID", "showExtraBigBannerAdRightWithID", "hideExtraBigBannerAdRightWithID"}},
    {Slot::Mission,
     "mission",
     {},
     M::BannerGamePlay,
     M::BannerGamePlayPosition,
     {"requestGameBanner", "showBannerAd", "hideBannerAd"}},
};

// A slot added to the enum without a row in the table compiles, then throws here at its first use.
const BannerSlotInfo& infoOf(Slot slot) {
    for (const BannerSlotInfo& i : kBannerSlots)
        if (i.slot == slot) return i;
    throw std::logic_error("AdsPlugin: a banner slot without a row");
}

// The empty unit is the one mark of a slot that takes an identifier, so a row with a fixed unit
// must not leave it blank.
bool takesId(const BannerSlotInfo& i) { return i.unit.empty(); }

// showBannerAd and hideBannerAd come with and without a mission banner identifier: one
// entry each, choosing the slot by the argument.
bool overloaded(const char* call) {
    return std::string_view(call) == "showBannerAd" || std::string_view(call) == "hideBannerAd";
}

}  // namespace

void AdsPlugin::describe(engine::TypeBuilder<AdsPlugin>& t) {
    auto& info = t.info();
    for (const BannerSlotInfo& row : kBannerSlots) {
        for (int step = 0; step < 3; ++step) {
            // The standard and mission rows both list these two names, so adding them from the
            // table would register each name twice.
            if (overloaded(row.calls[step])) continue;
            const Slot slot = row.slot;
            const auto kind = takesId(row) ? engine::Arg::Kind::String : engine::Arg::Kind::None;
            // Slot and step are captured by value because the operation runs after this loop has
            // ended. For a slot without an identifier, banner ignores the string passed along.
            info.addOperation({row.calls[step], kind, [slot, step](engine::Component& c, const engine::Arg& a) {
                                   static_cast<AdsPlugin&>(c).banner(static_cast<Step>(step), slot, a.s);
                               }});
        }
    }
    t.operation("requestInterstitialAd", &AdsPlugin::requestInterstitialAd)
        .operation("showInterstitialAd", &AdsPlugin::showInterstitialAd)
        .operation("requestInterstitialPreLoadAd", &AdsPlugin::requestInterstitialPreLoadAd)
        .operation("showInterstitialPreLoadAd", &AdsPlugin::showInterstitialPreLoadAd)
        .operation("requestRewardedVideo", &AdsPlugin::requestRewardedVideo)
        .operation("showRewardedVideo", &AdsPlugin::showRewardedVideo)
        .operation("hideAllAds", &AdsPlugin::hideAllAds)
        .operation("showAllAds", &AdsPlugin::showAllAds);
    for (const Step step : {Step::Show, Step::Hide}) {
        const char* name = step == Step::Show ? "showBannerAd" : "hideBannerAd";
        // The declared kind is None, but the handler looks at the kind that arrives: showBannerAd
        // with "x" shows the banner keyed "mission x", without an argument the one keyed
        // "standard".
        info.addOperation({name, engine::Arg::Kind::None, [step, name](engine::Component& c, const engine::Arg& a) {
                               auto& p = static_cast<AdsPlugin&>(c);
                               if (a.kind == engine::Arg::Kind::String)
                                   p.banner(step, Slot::Mission, a.s);
                               else if (a.kind == engine::Arg::Kind::None)
                                   p.banner(step, Slot::Standard);
                               else
                                   throw engine::OperationError(std::string("AdsPlugin.") + name +
                                                                " takes no argument or an ID");
                           }});
    }
    // Registered by hand because consent arrives as an integer: 1 becomes true, 0 becomes false,
    // and 2 or a missing argument throws.
    info.addOperation({"initiliazePlugin", engine::Arg::Kind::Int, [](engine::Component& c, const engine::Arg& a) {
                           if (a.kind != engine::Arg::Kind::Int || (a.i != 0 && a.i != 1))
                               throw engine::OperationError("AdsPlugin.initiliazePlugin takes 1 (consent) or 0");
                           static_cast<AdsPlugin&>(c).initiliazePlugin(a.i == 1);
                       }});
}

void AdsPlugin::banner(BannerStep step, BannerSlot slot, const std::string& id) {
    const BannerSlotInfo& row = infoOf(slot);
    const int i = static_cast<int>(step);
    // The standard and mission slots note show and hide under the same names; the argument array,
    // empty or holding the identifier, tells them apart.
    note(row.calls[i], takesId(row) ? nlohmann::json::array({id}) : nlohmann::json::array());
    // The key is how show and hide find what request loaded, so all three steps must build the
    // same text. Identifier "m1" on the mission slot gives "mission m1". The extra big left slots
    // share a key text, and the appended identifier keeps them separate.
    const std::string key = takesId(row) ? std::string(row.key) + " " + id : std::string(row.key);
    switch (step) {
        case BannerStep::Request:
            network().loadBanner(key, takesId(row) ? std::string_view(id) : row.unit, row.size, row.position);
            break;
        case BannerStep::Show:
            network().showBanner(key);
            break;
        case BannerStep::Hide:
            network().hideBanner(key);
            break;
    }
}

void AdsPlugin::onCreate() {
    if (instance_) {
        world().destroy(object());
        return;
    }
    instance_ = this;
    // Stays false on a copy that removes itself; otherwise that copy's onDestroy would clear the
    // callbacks the first instance registered.
    isInstance_ = true;
    world().keepAcrossLoads(object());
    platform::AdNetwork::Callbacks callbacks;
    callbacks.rewardedEarned = [this](platform::RewardedVideoId video) { videoEarned(video); };
    callbacks.rewardedOpened = [this](platform::RewardedVideoId video) { videoOpened(video); };
    callbacks.rewardedClosed = [this](platform::RewardedVideoId) { onRewardedVideoClosed.invoke(); };
    callbacks.interstitialClosed = [](InterstitialSlot slot) {
        // Closing a simple interstitial asks for nothing, since its placement script makes a new
        // request at each activation.
        if (slot != InterstitialSlot::Preloaded) return;
        if (GameManager* gm = GameManager::Instance()) gm->LoadInterstitialAdd();
    };
    network().setCallbacks(std::move(callbacks));
}

void AdsPlugin::onFrame() {
    if (isInstance_) network().poll();
}

void AdsPlugin::onDestroy() {
    // The registered callbacks hold a raw pointer to this object, and a network owned by the world
    // services can outlive it, so they are taken off here.
    if (isInstance_) network().setCallbacks({});
}

void AdsPlugin::videoOpened(platform::RewardedVideoId video) {
    // A second opened report for a video still waiting leaves the set unchanged, though the game
    // is asked for the next video again.
    awaitingReward_.insert(video);
    if (GameManager* gm = GameManager::Instance()) gm->LoadRewardedAdd();
}

// Erasing both checks and uses up the right to a reward. With video 7 opened, its first earned
// report removes the entry and runs the callbacks; the second finds nothing to remove and is only
// logged.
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

// A network in the world services is looked up on every call and takes precedence. The simulated
// one is built at first need and then kept, so its state carries over between calls. onCreate sets
// the callbacks on whichever network it gets at that moment, so a network service has to be in
// place before this object is created.
platform::AdNetwork& AdsPlugin::network() {
    if (auto* n = world().services().find<platform::AdNetwork>()) return *n;
    if (!ownNetwork_) {
        engine::World* w = &world();
        ownNetwork_ = std::make_unique<platform::SimulatedAdNetwork>([w] { return w->time().unscaledTotal(); });
    }
    return *ownNetwork_;
}

void AdsPlugin::note(const char* call, nlohmann::json args) { network().noteCall(call, args); }

void AdsPlugin::initiliazePlugin(bool consent) {
    note("initiliazePlugin", nlohmann::json::array({consent}));
    network().initialize(MediationSettings::applicationId, consent);
}

void AdsPlugin::requestInterstitialAd(std::string unitId) {
    note("requestInterstitialAd", nlohmann::json::array({unitId}));
    network().loadInterstitial(InterstitialSlot::Simple, unitId);
}
// The unit goes only into the note. The network is given just the slot, so a show depends on an
// earlier request for that slot; the preloaded pair below works the same way.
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
// Asking is noted as well, so code that asks on every frame should read network().rewardedReady()
// instead, as RewardedVideoButton does.
bool AdsPlugin::rewardedAvailable() {
    note("rewardedAvailable");
    return network().rewardedReady();
}

// The network gets no call from here: hiding is left to the scripts on the list. Banners whose
// scripts do not join it, such as the standard and mission ones, stay as they are.
void AdsPlugin::hideAllAds() {
    note("hideAllAds");
    HideAllAds.invoke();
}
void AdsPlugin::showAllAds() {
    note("showAllAds");
    ShowAllAds.invoke();
}

}  // namespace game
