#pragma once
// The ad service: banners, interstitials and rewarded videos through the ad network in
// world.services() (a simulated one of its own when there is none). One instance lives
// from the splash scene to the end of the run; a second copy removes itself.
//
// Calls into the game, all on the frame-loop thread (the network is polled from the
// per-frame step): a video earned runs every callback on onCompleteRewardedVideo, once for
// each video that opened, whatever the SDK repeats or makes up; a video
// opening asks GameManager for the next one (LoadRewardedAdd); a preloaded interstitial
// closing calls GameManager.LoadInterstitialAdd. Every call into the service is noted
// to the network's call observer (the automation event stream).

#include <memory>
#include <set>
#include <string>

#include "engine/component.hpp"
#include "game/ads/callback_list.hpp"
#include "platform/ads.hpp"

namespace game {

// The banner slots and what can be done with each.
enum class BannerSlot { Standard, Big, ExtraBigLeft, ExtraBigRight, ExtraBigLeftWithId, ExtraBigRightWithId, Mission };
enum class BannerStep { Request, Show, Hide };

class AdsPlugin : public engine::Script {
    ENGINE_KIND(AdsPlugin)
public:
    static AdsPlugin* Instance() { return instance_.get(); }

    // Placement scripts join these while their objects are active.
    static inline CallbackList HideAllAds;
    static inline CallbackList ShowAllAds;
    // GameManager joins on its first frame.
    CallbackList onCompleteRewardedVideo;
    // Each time a rewarded video closes, after its earned report or without one.
    CallbackList onRewardedVideoClosed;

    void initiliazePlugin(bool consent);

    // The named banner operations below are the calls the game and the scenes know, each
    // one step on one slot. Noted under the operation's own name, then passed to the network. `id` is the ad unit
    // of the slots that take one.
    void banner(BannerStep step, BannerSlot slot, const std::string& id = {});

    void requestBannerAd() { banner(BannerStep::Request, BannerSlot::Standard); }
    void showBannerAd() { banner(BannerStep::Show, BannerSlot::Standard); }
    void hideBannerAd() { banner(BannerStep::Hide, BannerSlot::Standard); }
    void requestBigBannerAd() { banner(BannerStep::Request, BannerSlot::Big); }
    void showBigBannerAd() { banner(BannerStep::Show, BannerSlot::Big); }
    void hideBigBannerAd() { banner(BannerStep::Hide, BannerSlot::Big); }
    void requestExtraBigBannerAdLeft() { banner(BannerStep::Request, BannerSlot::ExtraBigLeft); }
    void showExtraBigBannerAdLeft() { banner(BannerStep::Show, BannerSlot::ExtraBigLeft); }
    void hideExtraBigBannerAdLeft() { banner(BannerStep::Hide, BannerSlot::ExtraBigLeft); }
    void requestExtraBigBannerAdRight() { banner(BannerStep::Request, BannerSlot::ExtraBigRight); }
    void showExtraBigBannerAdRight() { banner(BannerStep::Show, BannerSlot::ExtraBigRight); }
    void hideExtraBigBannerAdRight() { banner(BannerStep::Hide, BannerSlot::ExtraBigRight); }
    void requestExtraBigBannerAdLeftWithID(std::string ID) {
        banner(BannerStep::Request, BannerSlot::ExtraBigLeftWithId, ID);
    }
    void showExtraBigBannerAdLeftWithID(std::string ID) {
        banner(BannerStep::Show, BannerSlot::ExtraBigLeftWithId, ID);
    }
    void hideExtraBigBannerAdLeftWithID(std::string ID) {
        banner(BannerStep::Hide, BannerSlot::ExtraBigLeftWithId, ID);
    }
    void requestExtraBigBannerAdRightWithID(std::string ID) {
        banner(BannerStep::Request, BannerSlot::ExtraBigRightWithId, ID);
    }
    void showExtraBigBannerAdRightWithID(std::string ID) {
        banner(BannerStep::Show, BannerSlot::ExtraBigRightWithId, ID);
    }
    void hideExtraBigBannerAdRightWithID(std::string ID) {
        banner(BannerStep::Hide, BannerSlot::ExtraBigRightWithId, ID);
    }
    // The mission banner of an identifier.
    void requestGameBanner(std::string ID) { banner(BannerStep::Request, BannerSlot::Mission, ID); }
    void showBannerAd(std::string ID) { banner(BannerStep::Show, BannerSlot::Mission, ID); }
    void hideBannerAd(std::string ID) { banner(BannerStep::Hide, BannerSlot::Mission, ID); }

    void requestInterstitialAd(std::string unitId);
    void showInterstitialAd(std::string unitId);
    void requestInterstitialPreLoadAd(std::string unitId);
    void showInterstitialPreLoadAd(std::string unitId);

    void requestRewardedVideo(std::string unitId);
    void showRewardedVideo();
    bool rewardedAvailable();

    void hideAllAds();
    void showAllAds();

    platform::AdNetwork& network();

protected:
    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void note(const char* call, nlohmann::json args = nlohmann::json::array());
    void videoOpened(platform::RewardedVideoId video);
    void videoEarned(platform::RewardedVideoId video);

    static inline engine::Ref<AdsPlugin> instance_;
    bool isInstance_ = false;
    std::unique_ptr<platform::AdNetwork> ownNetwork_;
    // Videos that opened and have not been earned yet. Closing does not end the wait: some
    // networks report the reward only after the video has closed.
    std::set<platform::RewardedVideoId> awaitingReward_;
};

}  // namespace game
