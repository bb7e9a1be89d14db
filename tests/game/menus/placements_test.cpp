// Ad placement scripts: what switching their objects on and off asks of the ad service.

#include "game/ads/ads_plugin.hpp"
#include "game/ads/placements.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

using Calls = std::vector<std::string>;

// Gives each test a kit without a menu scene, so the ad calls it sees come from the scripts it
// places. holder follows k because it is created in k's world.
struct Placements : ::testing::Test {
    MenuKit k;
    engine::SceneObject& holder = k.world.create("Placements");

    // Pass active = false to set a script's fields before it first runs: the object is switched
    // off before the script is added. Otherwise the script acts as soon as it is placed, with its
    // default fields.
    template <class T>
    T& place(const std::string& name, bool active = true) {
        engine::SceneObject& o = k.world.create(name, &holder);
        o.setActive(active);
        return o.add<T>();
    }
    // Hands over the calls noted since the last time and empties the list. Called for its effect
    // alone, it throws away what the preparation caused.
    Calls calls() {
        Calls c = k.adCalls;
        k.adCalls.clear();
        return c;
    }
    // A banner that was never requested has no entry and counts as not shown.
    bool bannerShown(const std::string& key) {
        auto it = k.ads.banners().find(key);
        return it != k.ads.banners().end() && it->second.shown;
    }
};

// With the flag set, activation shows the banner and deactivation hides it. With it cleared the
// two swap, so the banner stays on the network after its object is switched off.
TEST_F(Placements, ABroadcastBannerFollowsItsFlagWhileActiveAndTheOppositeOnceGone) {
    struct Case {
        bool flag;
        Calls onActivate, onDeactivate;
    };
    const Case cases[] = {
        {true, {"requestBigBannerAd", "showBigBannerAd"}, {"hideBigBannerAd"}},
        {false, {"hideBigBannerAd"}, {"requestBigBannerAd", "showBigBannerAd"}},
    };
    for (const Case& c : cases) {
        auto& banner = place<game::Banner2EnableAndDisableScript>("Big", false);
        banner.ShowBigBanner = c.flag;
        calls();
        banner.object().setActive(true);
        EXPECT_EQ(calls(), c.onActivate) << c.flag;
        EXPECT_EQ(bannerShown("big"), c.flag);
        banner.object().setActive(false);
        EXPECT_EQ(calls(), c.onDeactivate) << c.flag;
        EXPECT_EQ(bannerShown("big"), !c.flag);
        // Removes this case's object and runs a frame, so the next case starts without it.
        k.world.destroy(banner.object());
        k.frames(1);
    }
}

// Places each script once and compares the exact calls, in order: the request comes before the
// show. The half-screen script must ask for nothing.
TEST_F(Placements, EachBannerKindUsesItsOwnOperations) {
    struct Case {
        std::function<void()> place;
        Calls calls;
    };
    const Case cases[] = {
        {[&] { place<game::Banner1EnableAndDisableScript>("Standard"); }, {"requestBannerAd", "showBannerAd"}},
        {[&] { place<game::ExtraBigBannerLeftEnableAndDisableScript>("Left"); },
         {"requestExtraBigBannerAdLeft", "showExtraBigBannerAdLeft"}},
        {[&] { place<game::ExtraBigBannerRightEnableAndDisableScript>("Right"); },
         {"requestExtraBigBannerAdRight", "showExtraBigBannerAdRight"}},
        {[&] {
             // Created switched off so that ID is set before activation, which is when the script
             // makes its request.
             auto& o = k.world.create("Left ID", &holder);
             o.setActive(false);
             o.add<game::extraBigBannerWithIDLeftEnableDisable>().ID = "unit-l";
             o.setActive(true);
         },
         {"requestExtraBigBannerAdLeftWithID", "showExtraBigBannerAdLeftWithID"}},
        {[&] {
             auto& o = k.world.create("Right ID", &holder);
             o.setActive(false);
             o.add<game::extraBigBannerWithIDRightEnableDisable>().ID = "unit-r";
             o.setActive(true);
         },
         {"requestExtraBigBannerAdRightWithID", "showExtraBigBannerAdRightWithID"}},
        {[&] { place<game::InterstitailSimpleEnableAndDisableScript>("Simple"); },
         {"requestInterstitialAd", "showInterstitialAd"}},
        {[&] { place<game::InterstitailPreLoadEnableAndDisableScript>("Preload"); },
         {"requestInterstitialPreLoadAd", "showInterstitialPreLoadAd"}},
        {[&] { place<game::ShowHalfScreenBanner>("Half"); }, {}},
    };
    for (const Case& c : cases) {
        // Objects of earlier cases stay active, so the list is emptied to leave only what the next
        // one asks for.
        calls();
        c.place();
        EXPECT_EQ(calls(), c.calls);
    }
    // The ID is part of the name under which the network keeps the banner, so two IDs on one side
    // are two banners.
    EXPECT_TRUE(bannerShown("extra big left unit-l"));
}

// The two flags are independent: each says whether to show or hide at its own moment. The last
// case sets both, so the banner is requested and shown again when the object is switched off.
TEST_F(Placements, TheMissionBannerUsesOneFlagWhileActiveAndTheOtherOnceGone) {
    struct Case {
        bool enable, disable;
        Calls onActivate, onDeactivate;
    };
    const Calls show = {"requestGameBanner", "showBannerAd"};
    const Calls hide = {"hideBannerAd"};
    const Case cases[] = {{true, false, show, hide}, {false, true, hide, show}, {true, true, show, show}};
    for (const Case& c : cases) {
        auto& o = k.world.create("Mission Banner", &holder);
        o.setActive(false);
        auto& b = o.add<game::BannerGamePlayEnable>();
        b.ID = "mission";
        b.EnableCheck = c.enable;
        b.DisableCheck = c.disable;
        calls();
        o.setActive(true);
        EXPECT_EQ(calls(), c.onActivate);
        o.setActive(false);
        EXPECT_EQ(calls(), c.onDeactivate);
    }
}

TEST_F(Placements, BroadcastBannersAreOnTheListsOnlyWhileActiveAndOnceEach) {
    auto& banner = place<game::Banner2EnableAndDisableScript>("Big");
    // Goes off and on three times: a script that joined without leaving would be listed more than
    // once, and the sizes below would not be 1.
    for (int i = 0; i < 3; ++i) {
        banner.object().setActive(false);
        // Each banner has an entry on both lists, one to be hidden and one to be shown, and must
        // leave both when switched off.
        EXPECT_FALSE(game::AdsPlugin::HideAllAds.contains(banner, "HideAd"));
        EXPECT_FALSE(game::AdsPlugin::ShowAllAds.contains(banner, "ShowAd"));
        banner.object().setActive(true);
    }
    EXPECT_EQ(game::AdsPlugin::HideAllAds.size(), 1u);
    EXPECT_EQ(game::AdsPlugin::ShowAllAds.size(), 1u);
    // The standard banner never joins.
    place<game::Banner1EnableAndDisableScript>("Standard");
    EXPECT_EQ(game::AdsPlugin::HideAllAds.size(), 1u);
}

TEST_F(Placements, TheActivatorHidesEveryListedBannerWhateverItsFlagAndShowsThemAfter) {
    auto& activator = place<game::AdsActivatorDeActovatorScript>("Activator", false);
    calls();
    activator.object().setActive(true);  // no banner on the lists: the broadcast reaches none
    EXPECT_EQ(calls(), Calls{"hideAllAds"});
    activator.object().setActive(false);
    EXPECT_EQ(calls(), Calls{"showAllAds"});

    auto& big = place<game::Banner2EnableAndDisableScript>("Big");
    auto& left = place<game::ExtraBigBannerLeftEnableAndDisableScript>("Left", false);
    // With the flag cleared, this banner hides itself on activation, yet the broadcast further
    // down shows it: the lists do not look at flags.
    left.ShowExtraBigBanner = false;
    left.object().setActive(true);
    calls();
    activator.object().setActive(true);
    // The plugin's own call comes first, then the listed banners in the order they were activated:
    // Big, then Left.
    EXPECT_EQ(calls(), (Calls{"hideAllAds", "hideBigBannerAd", "hideExtraBigBannerAdLeft"}));
    EXPECT_FALSE(bannerShown("big"));
    activator.object().setActive(false);
    // Bringing the banners back makes no new request, unlike activating their objects.
    EXPECT_EQ(calls(), (Calls{"showAllAds", "showBigBannerAd", "showExtraBigBannerAdLeft"}));
    EXPECT_TRUE(bannerShown("big"));
    (void)big;
}

// Sets up the rewarded button and the script that shows it. The script sits on a separate object,
// so hiding the button does not switch the script off.
struct RewardButton : Placements {
    engine::SceneObject& button = k.world.create("Reward Button", &holder);
    game::RewardedAdsCoinGet* script = nullptr;

    RewardButton() {
        // Hidden at the start, so a test that sees it active knows the script showed it.
        button.setActive(false);
        engine::SceneObject& o = k.world.create("Rewarded", &holder);
        // Kept off until rewardButton is set, because activation already asks for a video.
        o.setActive(false);
        script = &o.add<game::RewardedAdsCoinGet>();
        script->rewardButton = button.ref();
        o.setActive(true);
    }
    // Frames until the button shows; -1 when it does not within `limit`.
    int framesUntilShown(int limit) {
        // Checks after each frame, so the result is a time in steps of 1/8 s: 16 means 2 s.
        for (int n = 1; n <= limit; ++n) {
            k.frames(1);
            if (button.activeSelf()) return n;
        }
        return -1;
    }
};

TEST_F(RewardButton, ShowsWithinASecondOfAVideoAndRestsFiveSecondsAfterShowingIt) {
    // The request was made when the fixture switched the script on, before the test body began.
    EXPECT_EQ(calls(), Calls{"requestRewardedVideo"});
    // The simulated video loads in 2 s; the button is polled every second of real time.
    EXPECT_EQ(framesUntilShown(40), 16);
    EXPECT_FALSE(script->check);

    // Called directly rather than through a click; it must hide the button at once.
    script->ShowRewardedVideo();
    EXPECT_FALSE(button.activeSelf());
    ASSERT_TRUE(k.ads.finishRewarded());
    // The next video is ready long before the rest is over; the button waits for it.
    const int frames = framesUntilShown(80);
    // 40 frames are the 5 s of rest. The upper bound of 48 adds one second, as the button may have
    // to wait for the next poll.
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 48);
}

TEST_F(RewardButton, RealTimeRunsOnWhileTheGameIsPaused) {
    // Scale 0 stops game time only. The simulated network reads unscaled time, so the video still
    // loads and the count stays at 16.
    k.world.time().setScale(0);
    EXPECT_EQ(framesUntilShown(40), 16);
}

TEST_F(RewardButton, NoVideoNoButtonAndAskingAgainKeepsOneWait) {
    // The network has no video to give, so the button must stay hidden for all 40 frames, 5 s,
    // however often it is asked.
    k.ads.setRewardedFill(false);
    for (int i = 0; i < 3; ++i) script->RequestRewardedVideo();
    EXPECT_EQ(framesUntilShown(40), -1);
    k.ads.setRewardedFill(true);
    script->RequestRewardedVideo();
    EXPECT_GT(framesUntilShown(40), 0);
    // Once the button shows, no wait may be left running. If each repeated request had started its
    // own, some could remain here.
    EXPECT_EQ(k.world.pendingRoutineCount(), 0u);
}

TEST_F(RewardButton, ItGrantsNothingItselfAndLeavesTheRewardListWhenInactive) {
    game::AdsPlugin& plugin = *game::AdsPlugin::Instance();
    // The script is listed for finished videos while active, which makes the unchanged coins below
    // a real check.
    EXPECT_TRUE(plugin.onCompleteRewardedVideo.contains(*script, "adResumeOnVideoComplete"));
    framesUntilShown(40);
    script->ShowRewardedVideo();
    ASSERT_TRUE(k.ads.finishRewarded());
    k.frames(1);
    // Still the starting 1000: watching a video through this script pays nothing by itself.
    EXPECT_FLOAT_EQ(k.manager().Money(), 1000);
    script->object().setActive(false);
    EXPECT_FALSE(plugin.onCompleteRewardedVideo.contains(*script, "adResumeOnVideoComplete"));
}

}  // namespace
}  // namespace menutest
