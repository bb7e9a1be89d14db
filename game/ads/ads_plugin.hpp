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

    void requestBannerAd();
    void showBannerAd();
    void hideBannerAd();
    void requestBigBannerAd();
    void showBigBannerAd();
    void hideBigBannerAd();
    void requestExtraBigBannerAdLeft();
    void showExtraBigBannerAdLeft();
    void hideExtraBigBannerAdLeft();
    void requestExtraBigBannerAdRight();
    void showExtraBigBannerAdRight();
    void hideExtraBigBannerAdRight();
    void requestExtraBigBannerAdLeftWithID(std::string ID);
    void showExtraBigBannerAdLeftWithID(std::string ID);
    void hideExtraBigBannerAdLeftWithID(std::string ID);
    void requestExtraBigBannerAdRightWithID(std::string ID);
    void showExtraBigBannerAdRightWithID(std::string ID);
    void hideExtraBigBannerAdRightWithID(std::string ID);
    // The mission banner of an identifier.
    void requestGameBanner(std::string ID);
    void showBannerAd(std::string ID);
    void hideBannerAd(std::string ID);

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
    void loadBanner(const std::string& key, std::string_view unit, platform::AdSize size,
                    platform::AdPosition position);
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
