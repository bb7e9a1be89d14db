/*
 * Checks the game's ads layer against a simulated ad network, which answers requests after fixed
 * times. Calls go through AdsPlugin to k.ads and are noted in k.adCalls; what the network reports
 * waits until a frame runs and then reaches the game through broadcast lists. The tests of
 * rewarded videos therefore follow one order: request, advance past the load time, show, run a
 * frame, then look at the result. Interstitials and banners go through the same plugin, and the
 * last test covers the consent answer stored for the ads configuration.
 */
#include <gtest/gtest.h>

#include <thread>

#include "game/ads/ads_plugin.hpp"
#include "game/ads/callback_list.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/ads/user_consent_manager.hpp"
#include "tests/game/game_kit.hpp"

namespace {

using gametest::GameKit;
using platform::AdPosition;
using platform::AdSize;
using LoadState = platform::SimulatedAdNetwork::LoadState;

// Starts the game and joins a counting listener before each test, so earned is the number of
// rewards that reached the game and earnedOn the thread the last one came in on.
struct AdService : ::testing::Test {
    GameKit k;
    int earned = 0;
    std::thread::id earnedOn;

    AdService() {
        k.startAndStay();
        // A listener of our own, the way the game-state object joins.
        auto& listener = k.world.create("Listener").add<testkit::Probe>();
        plugin().onCompleteRewardedVideo.add(listener, "count", [this] {
            ++earned;
            earnedOn = std::this_thread::get_id();
        });
    }
    game::AdsPlugin& plugin() { return *game::AdsPlugin::Instance(); }
    // Counts over the whole record, so a test that wants the calls made by one step compares the
    // count before and after it.
    int requestsOf(const std::string& call) {
        int n = 0;
        for (auto& c : k.adCalls) n += c["call"] == call;
        return n;
    }
};

TEST_F(AdService, ARewardedVideoLoadsAFixedTimeOfRealTimeAfterItsRequest) {
    k.world.time().setScale(0);  // the game paused behind a panel: real time still runs
    plugin().requestRewardedVideo("unit");
    EXPECT_EQ(k.ads.rewardedState(), LoadState::Loading);
    plugin().requestRewardedVideo("unit");  // no second load
    // A load takes 2 s. One step short of that the video must still be missing, and the single
    // frame after it completes the time.
    k.advance(2 - GameKit::kStep);
    EXPECT_FALSE(plugin().rewardedAvailable());
    k.frames(1);
    EXPECT_TRUE(plugin().rewardedAvailable());
    plugin().requestRewardedVideo("unit");
    EXPECT_EQ(k.ads.rewardedState(), LoadState::Loaded);
}

TEST_F(AdService, AWatchedVideoIsEarnedOnceOnTheFrameLoopAndOpeningAsksForTheNext) {
    game::GameManager& gm = k.manager();
    gm.LoadRewardedAdd();
    k.advance(2);
    // Taken after the load, so the rise by one further down can only come from the showing.
    int requests = requestsOf("requestRewardedVideo");
    gm.ShowRewardedAdd();
    EXPECT_FALSE(plugin().rewardedAvailable());  // the video is playing, not waiting
    k.frames(1);
    // The video opened: GameManager asked for the next one with the rewarded unit.
    EXPECT_EQ(requestsOf("requestRewardedVideo"), requests + 1);
    EXPECT_EQ(k.adCalls.back(), (nlohmann::json{{"call", "requestRewardedVideo"},
                                                {"args", {std::string(game::MediationSettings::rewardedAdUnitId)}}}));
    EXPECT_EQ(k.ads.rewardedState(), LoadState::Loading);

    // The next video is loading while the first still plays, so rewardedState() tells of the
    // waiting video and finishRewarded() acts on the playing one.
    EXPECT_TRUE(k.ads.finishRewarded());
    EXPECT_EQ(earned, 0);  // callbacks wait for the frame loop
    k.frames(1);
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(earnedOn, std::this_thread::get_id());
    EXPECT_FALSE(k.ads.finishRewarded());  // one video, one reward
    k.frames(3);
    EXPECT_EQ(earned, 1);
}

TEST_F(AdService, NothingPlaysWithoutALoadedVideoAndAVideoClosedEarlyEarnsNothing) {
    plugin().showRewardedVideo();
    k.frames(1);
    EXPECT_FALSE(k.ads.rewardedShowing());
    EXPECT_FALSE(k.ads.finishRewarded());

    plugin().requestRewardedVideo("unit");
    k.advance(2);
    plugin().showRewardedVideo();
    // Closing is not finishing: it pays nothing, and with no video left on screen a later
    // finishRewarded() has nothing to end and returns false.
    EXPECT_TRUE(k.ads.closeShowing());
    k.frames(2);
    EXPECT_EQ(earned, 0);
    EXPECT_FALSE(k.ads.finishRewarded());
}

TEST(AdServiceReports, EachVideoThatPlayedIsEarnedOnceWhateverTheNetworkReports) {
    // What the SDK reports after one video has played (video 1), then what the game sees.
    struct Case {
        const char* name;
        void (*reports)(platform::SimulatedAdNetwork&);
        int earned;
        int ignored;  // reports said to pay nothing
    };
    using Net = platform::SimulatedAdNetwork;
    // Each report function gets the network with video 1 on screen. Videos are numbered from 1 and
    // a report names the video it pays for, so a repeat, or a number that didn't play, can be told
    // apart and is only logged.
    const Case cases[] = {
        {"watched", [](Net& n) { n.finishRewarded(); }, 1, 0},
        {"earned twice at once",
         [](Net& n) {
             n.finishRewarded();
             n.reportEarned(n.lastEarned());
         },
         1, 1},
        {"earned, closed, then earned again",
         [](Net& n) {
             n.finishRewarded();
             // Delivers what has been reported so far, so the repeat comes after the reward was
             // paid; in the case above both wait together.
             n.poll();
             n.reportEarned(1);
         },
         1, 1},
        {"closed early, earned late",
         [](Net& n) {
             n.closeShowing();
             n.poll();
             // Closing doesn't settle the video: its first earned report still pays, even after
             // the close was delivered, and isn't counted as ignored.
             n.reportEarned(1);
         },
         1, 0},
        {"closed early", [](Net& n) { n.closeShowing(); }, 0, 0},
        {"earned for a video that never played",
         [](Net& n) {
             n.closeShowing();
             n.reportEarned(2);
             n.reportEarned(0);
         },
         0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameKit kit;
        kit.startAndStay();
        int got = 0;
        auto& listener = kit.world.create("Listener").add<testkit::Probe>();
        game::AdsPlugin::Instance()->onCompleteRewardedVideo.add(listener, "count", [&] { ++got; });
        game::AdsPlugin::Instance()->requestRewardedVideo("unit");
        kit.advance(2);
        game::AdsPlugin::Instance()->showRewardedVideo();
        kit.frames(1);
        // Drops the lines logged so far, so those counted below come from the reports alone.
        kit.logs.clear();
        c.reports(kit.ads);
        kit.frames(2);
        EXPECT_EQ(got, c.earned);
        int ignored = 0;
        for (auto& line : kit.logs.lines())
            ignored += line.level == engine::LogLevel::Info &&
                       line.message.starts_with("AdsPlugin: ignoring an earned report");
        EXPECT_EQ(ignored, c.ignored);
        EXPECT_TRUE(kit.errorLines().empty());
    }
}

TEST_F(AdService, RequestsThatDoNotFillFailAndCanBeMadeAgain) {
    k.ads.setRewardedFill(false);
    plugin().requestRewardedVideo("unit");
    k.advance(3);
    EXPECT_FALSE(plugin().rewardedAvailable());
    // A failed load goes back to Idle; if it stayed at Loading, the request below would be taken
    // for a repeat and start nothing.
    EXPECT_EQ(k.ads.rewardedState(), LoadState::Idle);
    k.ads.setRewardedFill(true);
    plugin().requestRewardedVideo("unit");
    k.advance(2);
    EXPECT_TRUE(plugin().rewardedAvailable());
}

TEST_F(AdService, InterstitialsShowOnceLoadedAndClose) {
    std::vector<platform::InterstitialSlot> closed;
    plugin().requestInterstitialPreLoadAd(std::string(game::MediationSettings::InterstitialPreLoadAdUnitId));
    // Asked for before its load of 1 s is done: the wish is kept, and the ad comes up by itself
    // once loaded, with no second call.
    plugin().showInterstitialPreLoadAd(std::string(game::MediationSettings::InterstitialPreLoadAdUnitId));
    EXPECT_FALSE(k.ads.interstitialShowing());
    k.advance(1);
    EXPECT_EQ(k.ads.interstitialShowing(), platform::InterstitialSlot::Preloaded);
    // Only one full-screen ad at a time.
    plugin().requestRewardedVideo("unit");
    // Long enough for the video to load, so it is the interstitial still on screen that keeps it
    // from playing.
    k.advance(2);
    plugin().showRewardedVideo();
    EXPECT_FALSE(k.ads.rewardedShowing());
    EXPECT_TRUE(k.ads.closeShowing());
    EXPECT_FALSE(k.ads.interstitialShowing());
    // A simple interstitial a player leaves alone closes by itself.
    plugin().requestInterstitialAd("i");
    k.advance(1);
    EXPECT_FALSE(k.ads.interstitialShowing());  // loaded, not asked to show
    plugin().showInterstitialAd("i");
    EXPECT_EQ(k.ads.interstitialShowing(), platform::InterstitialSlot::Simple);
    k.advance(5);
    EXPECT_FALSE(k.ads.interstitialShowing());
}

TEST_F(AdService, EachBannerKindHasItsUnitSizeAndPosition) {
    struct Case {
        // The pointer types take no arguments, which picks those overloads where one with a string
        // exists too, as for showBannerAd.
        void (game::AdsPlugin::*request)();
        void (game::AdsPlugin::*show)();
        void (game::AdsPlugin::*hide)();
        const char* key;
        AdSize size;
        AdPosition position;
    };
    using P = game::AdsPlugin;
    const Case cases[] = {
        {&P::requestBannerAd, &P::showBannerAd, &P::hideBannerAd, "standard", {400, 45}, AdPosition::Top},
        {&P::requestBigBannerAd, &P::showBigBannerAd, &P::hideBigBannerAd, "big", {300, 250}, AdPosition::TopRight},
        {&P::requestExtraBigBannerAdLeft,
         &P::showExtraBigBannerAdLeft,
         &P::hideExtraBigBannerAdLeft,
         "extra big left",
         {300, 250},
         AdPosition::BottomRight},
        {&P::requestExtraBigBannerAdRight,
         &P::showExtraBigBannerAdRight,
         &P::hideExtraBigBannerAdRight,
         "extra big right",
         {300, 250},
         AdPosition::BottomRight},
    };
    for (const Case& c : cases) {
        (plugin().*c.show)();  // nothing to show before a request
        EXPECT_FALSE(k.ads.banners().contains(c.key)) << c.key;
        (plugin().*c.request)();
        (plugin().*c.show)();
        const platform::BannerState& b = k.ads.banners().find(c.key)->second;
        EXPECT_TRUE(b.shown) << c.key;
        EXPECT_EQ(b.unit, game::MediationSettings::bannerAdUnitId) << c.key;
        EXPECT_EQ(b.size, c.size) << c.key;
        EXPECT_EQ(b.position, c.position) << c.key;
        (plugin().*c.hide)();
        EXPECT_FALSE(k.ads.banners().find(c.key)->second.shown) << c.key;
    }
    plugin().requestGameBanner("mission-7");
    plugin().showBannerAd(std::string("mission-7"));
    plugin().requestExtraBigBannerAdLeftWithID("left-7");
    plugin().showExtraBigBannerAdLeftWithID("left-7");
    // Banners requested with an ID have entries of their own, keyed by kind and ID, and the
    // mission banner uses the ID itself as its ad unit: "mission mission-7" has the unit
    // mission-7.
    const auto& mission = k.ads.banners().find("mission mission-7")->second;
    EXPECT_TRUE(mission.shown);
    EXPECT_EQ(mission.unit, "mission-7");
    EXPECT_EQ(mission.size, (AdSize{400, 45}));
    EXPECT_EQ(mission.position, AdPosition::BottomLeft);
    EXPECT_TRUE(k.ads.banners().find("extra big left left-7")->second.shown);
    EXPECT_FALSE(k.ads.banners().find("standard")->second.shown);  // the standard banner is apart
}

TEST_F(AdService, EveryCallIsNotedWithItsArguments) {
    // Drops whatever was noted during start-up, since the comparison below is exact in calls,
    // arguments and order.
    k.adCalls.clear();
    plugin().requestBannerAd();
    plugin().showBannerAd(std::string("m"));
    plugin().call("hideBannerAd", engine::Arg::of(std::string("m")));
    plugin().call("hideBannerAd");
    (void)plugin().rewardedAvailable();
    plugin().hideAllAds();
    EXPECT_EQ(nlohmann::json(k.adCalls), nlohmann::json::parse(R"([
        {"call": "requestBannerAd", "args": []},
        {"call": "showBannerAd", "args": ["m"]},
        {"call": "hideBannerAd", "args": ["m"]},
        {"call": "hideBannerAd", "args": []},
        {"call": "rewardedAvailable", "args": []},
        {"call": "hideAllAds", "args": []}])"));
}

TEST_F(AdService, BroadcastListsRunEachLiveEntryOnce) {
    std::vector<std::string> ran;
    auto& a = k.world.create("A").add<testkit::Probe>();
    auto& b = k.world.create("B").add<testkit::Probe>();
    auto& c = k.world.create("C").add<testkit::Probe>();
    auto& hide = game::AdsPlugin::HideAllAds;
    // Joining twice keeps one entry; a's callback makes b leave before its turn; c's owner goes.
    hide.add(a, "HideAd", [&] {
        ran.push_back("a");
        // Removes an entry while the list is being run: b is still waiting for its turn and must
        // be passed over.
        hide.remove(b, "HideAd");
    });
    hide.add(a, "HideAd", [&] {
        ran.push_back("a");
        hide.remove(b, "HideAd");
    });
    hide.add(b, "HideAd", [&] { ran.push_back("b"); });
    hide.add(c, "HideAd", [&] { ran.push_back("c"); });
    EXPECT_EQ(hide.size(), 3u);
    // Destroying the owner is enough to silence c, with no remove call. The frame lets the
    // destruction take effect before the broadcast.
    k.world.destroy(c.object());
    k.frames(1);
    plugin().hideAllAds();
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    EXPECT_EQ(hide.size(), 1u);
    // The list belongs to the class, not to the plugin object, so an entry left here could outlive
    // the test while its callback refers to the test's locals.
    hide.remove(a, "HideAd");
    plugin().hideAllAds();  // an empty list does nothing
    EXPECT_EQ(ran.size(), 1u);
}

TEST(Consent, YesAndNoRecordTheAnswerAndTheConfigurationFollows) {
    GameKit k;
    auto& consent = k.world.create("User Consent").add<game::UserConsentManager>();
    consent.OnClickNo();
    // The default of -1 tells a stored 0 from an answer that was not stored at all.
    EXPECT_EQ(k.store.getInt("userConsent", -1), 0);
    EXPECT_EQ(k.store.getInt("TermsShown", -1), 1);
    EXPECT_FALSE(game::MediationSettings::userConsent);
    consent.OnClickYes();
    EXPECT_EQ(k.store.getInt("userConsent", -1), 1);
    // TermsShown is 1 after either answer: it says that the question was answered, not how.
    EXPECT_EQ(k.store.getInt("TermsShown", -1), 1);
    EXPECT_TRUE(game::MediationSettings::userConsent);
}

}  // namespace
