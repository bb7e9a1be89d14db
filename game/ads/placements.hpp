#pragma once
// Ad placements: small scripts on screen objects. Switching such an object on or off
// requests, shows or hides one kind of ad through AdsPlugin, so a screen places its ads
// simply by activating objects. Without an ad service in the run they do nothing.
//
// A banner script with a flag shows its banner while its object is active when the flag
// is set, and hides it then (showing it again once the object goes) when it is not. The
// broadcast kinds sit on AdsPlugin's HideAllAds / ShowAllAds lists exactly while active.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"
#include "engine/ui/label.hpp"
#include "game/ads/ads_plugin.hpp"

namespace engine {
class TypeRegistry;
}

namespace game {

// Every placement kind below.
void registerAdPlacementKinds(engine::TypeRegistry& types);

// The standard banner; not on the broadcast lists, so its ShowAd and HideAd do nothing.
class Banner1EnableAndDisableScript : public engine::Script {
    ENGINE_KIND(Banner1EnableAndDisableScript)
public:
    bool ShowBanner = true;
    void ShowAd() {}
    void HideAd() {}

protected:
    void onActivate() override;
    void onDeactivate() override;
};

// The shared behaviour of the banner scripts that join the broadcast lists.
class BroadcastBanner : public engine::Script {
public:
    // Unconditionally, whatever the flag says (the broadcasts call these).
    void ShowAd();
    void HideAd();

protected:
    virtual bool flag() const = 0;
    // Which banner: the kinds differ only in this, and the ad unit of those that take one.
    virtual BannerSlot slot() const = 0;
    virtual std::string unitId() const { return {}; }

    void onActivate() override;
    void onDeactivate() override;

private:
    void showNow();
    void hideNow();
};

class Banner2EnableAndDisableScript : public BroadcastBanner {
    ENGINE_KIND(Banner2EnableAndDisableScript)
public:
    bool ShowBigBanner = true;

protected:
    bool flag() const override { return ShowBigBanner; }
    BannerSlot slot() const override { return BannerSlot::Big; }
};

class ExtraBigBannerLeftEnableAndDisableScript : public BroadcastBanner {
    ENGINE_KIND(ExtraBigBannerLeftEnableAndDisableScript)
public:
    bool ShowExtraBigBanner = true;

protected:
    bool flag() const override { return ShowExtraBigBanner; }
    BannerSlot slot() const override { return BannerSlot::ExtraBigLeft; }
};

class ExtraBigBannerRightEnableAndDisableScript : public BroadcastBanner {
    ENGINE_KIND(ExtraBigBannerRightEnableAndDisableScript)
public:
    bool ShowExtraBigBanner = true;

protected:
    bool flag() const override { return ShowExtraBigBanner; }
    BannerSlot slot() const override { return BannerSlot::ExtraBigRight; }
};

// The extra big banner of the ad unit `ID`.
class extraBigBannerWithIDLeftEnableDisable : public BroadcastBanner {
    ENGINE_KIND(extraBigBannerWithIDLeftEnableDisable)
public:
    bool ShowExtraBigBanner = true;
    std::string ID;

protected:
    bool flag() const override { return ShowExtraBigBanner; }
    BannerSlot slot() const override { return BannerSlot::ExtraBigLeftWithId; }
    std::string unitId() const override { return ID; }
};

class extraBigBannerWithIDRightEnableDisable : public BroadcastBanner {
    ENGINE_KIND(extraBigBannerWithIDRightEnableDisable)
public:
    bool ShowExtraBigBanner = true;
    std::string ID;

protected:
    bool flag() const override { return ShowExtraBigBanner; }
    BannerSlot slot() const override { return BannerSlot::ExtraBigRightWithId; }
    std::string unitId() const override { return ID; }
};

// The mission banner of `ID`: EnableCheck decides while active, DisableCheck once inactive.
class BannerGamePlayEnable : public engine::Script {
    ENGINE_KIND(BannerGamePlayEnable)
public:
    std::string ID;
    bool EnableCheck = true;
    bool DisableCheck = false;

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void apply(bool showIt);
};

// An interstitial asked for on activation and shown as soon as it has loaded.
class InterstitailSimpleEnableAndDisableScript : public engine::Script {
    ENGINE_KIND(InterstitailSimpleEnableAndDisableScript)
protected:
    void onActivate() override;
};

class InterstitailPreLoadEnableAndDisableScript : public engine::Script {
    ENGINE_KIND(InterstitailPreLoadEnableAndDisableScript)
protected:
    void onActivate() override;
};

// Hides every broadcast banner while its object is active, shows them again after.
class AdsActivatorDeActovatorScript : public engine::Script {
    ENGINE_KIND(AdsActivatorDeActovatorScript)
protected:
    void onActivate() override;
    void onDeactivate() override;
};

// A button shown when a rewarded video is ready: polled every second of real time, and
// not shown again until 5 s of real time after its video was shown. It grants nothing
// itself; a video watched through it runs the game's reward handler like any other.
class RewardedAdsCoinGet : public engine::Script {
    ENGINE_KIND(RewardedAdsCoinGet)
public:
    static constexpr double kPollSeconds = 1;
    static constexpr double kRestSeconds = 5;

    engine::Ref<engine::SceneObject> rewardButton;
    bool check = true;

    void RequestRewardedVideo();
    void ShowRewardedVideo();
    void VideoAdLoaded();
    void adResumeOnVideoComplete() {}

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    engine::Routine waitForVideo();
    engine::Routine restAfterVideo();
    engine::RoutineId polling_ = 0;
};

// The look of a button that plays a rewarded video: until the network has one ready the
// button cannot be pressed and shows a loading caption with a turning mark in place of
// what it pays, so a tap never does nothing silently. It only reads the network's state.
class RewardedVideoButton : public engine::Script {
    ENGINE_KIND(RewardedVideoButton)
public:
    engine::Ref<engine::SceneObject> caption;  // what the video pays, shown once it is ready
    engine::Ref<engine::SceneObject> loading;  // shown while it is not
    engine::Ref<engine::ui::Label> spinner;    // turns a quarter every kTurnSeconds of real time

    static constexpr double kTurnSeconds = 0.2;
    // The spinner's mark at a moment of real time.
    static const char* spinnerMark(double seconds);
    bool ready() const { return ready_; }

protected:
    void onActivate() override;
    void onFrame() override;

private:
    void show();
    bool ready_ = false;
};

// Kept for scenes that place it; it has no steps.
class ShowHalfScreenBanner : public engine::Script {
    ENGINE_KIND(ShowHalfScreenBanner)
};

}  // namespace game
