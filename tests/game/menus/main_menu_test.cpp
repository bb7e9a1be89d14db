// The main menu on its shipped layout.

#include <cmath>
#include <set>

#include "game/ads/placements.hpp"
#include "game/menus/main_menu.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

// These paths are looked up in the shipped layout. MenuKit::at throws when a path names no object,
// so renaming one in the scene fails the tests that use it.
const std::string kFacebook = "Canvas/Facebook Button";
const std::string kYoutube = "Canvas/YouTube Button";
const std::string kRateForCoins = "Canvas/Rate For Coins Button";
const std::string kRate = "Canvas/Rate Button";
const std::string kCoins = "Canvas/Top Bar/Coins/Coins Text";

// Plays the menu on a store that survives restarts. disk is declared before run because start()
// passes its address to the kit, and the kit must be destroyed before the store it refers to.
struct MainMenu : ::testing::Test {
    platform::MemorySettingsStore disk;  // outlives a run of the game, like the settings file
    std::unique_ptr<MenuKit> run = start();

    // Builds a whole new kit on the same disk. open() also runs the scene's first frame, so tests
    // start their count of time just after it.
    std::unique_ptr<MenuKit> start() {
        auto k = std::make_unique<MenuKit>(&disk);
        k->open("Main Menu");
        return k;
    }
    // The old kit goes before the new one is built. A plain assignment would build first, and two
    // worlds would then share statics such as AdsPlugin::Instance() and MainMenuG::Instance().
    void restart() {
        run.reset();
        run = start();
    }
    MenuKit& k() { return *run; }
    // Looked up on each call, since a restart or a scene change puts another menu object in its
    // place. Do not keep the reference across either.
    game::MainMenuG& menu() { return k().get<game::MainMenuG>("Screen"); }
    // Reports all four buttons by path, so a test also notices a button that was disabled but
    // should have stayed usable.
    std::map<std::string, bool> usable() {
        return {{kFacebook, k().interactable(kFacebook)},
                {kYoutube, k().interactable(kYoutube)},
                {kRateForCoins, k().interactable(kRateForCoins)},
                {kRate, k().interactable(kRate)}};
    }
};

// Nothing has been written to disk by hand here, so the texts show what the game gives a player
// with no saved values.
TEST_F(MainMenu, AFirstStartShowsTheStartingCoinsAndFullEnergyWithEveryButtonUsable) {
    EXPECT_EQ(k().text(kCoins), "1000");
    EXPECT_EQ(k().text("Canvas/Top Bar/Energy/Energy Text"), "10/10");
    for (auto& [path, on] : usable()) EXPECT_TRUE(on) << path;
}

TEST_F(MainMenu, EachDoneKeyDisablesItsButtonsWhenTheMenuIsCreated) {
    // Only the value 2 counts as done: the last two rows store 1 and 0 and expect no button to be
    // disabled.
    struct Case {
        const char* key;
        int value;
        std::vector<std::string> disabled;
    };
    const Case cases[] = {
        {"FacebookLikedForCoins", 2, {kFacebook}},
        {"YoutubeSubscribed", 2, {kYoutube}},
        {"RateUsForCoins", 2, {kRateForCoins, kRate}},  // also what the mission screen's rate writes
        {"FacebookLikedForCoins", 1, {}},
        {"RateUsForCoins", 0, {}},
    };
    for (const Case& c : cases) {
        // Empties the store in place, dropping the previous case's key while the running kit's
        // reference to it stays valid. The restart below then creates a menu that finds the new
        // value.
        disk = {};
        disk.setInt(c.key, c.value);
        restart();
        for (auto& [path, on] : usable()) {
            // Compares both ways: a listed button must be off and an unlisted one on. For
            // RateUsForCoins=2 that means both rate buttons off, Facebook and YouTube on.
            bool off = std::find(c.disabled.begin(), c.disabled.end(), path) != c.disabled.end();
            EXPECT_EQ(on, !off) << c.key << "=" << c.value << ": " << path;
        }
    }
}

TEST_F(MainMenu, AOnceOnlyButtonIsDisabledAtOnceAndAfterRestarts) {
    k().click(kFacebook);
    EXPECT_FALSE(k().interactable(kFacebook));
    // The fallback 1 differs from the expected 2, so a key that was never written fails the check.
    EXPECT_EQ(disk.getInt("FacebookLikedForCoins", 1), 2);
    EXPECT_EQ(k().device.opened, std::vector<std::string>{menu().fb_link});
    EXPECT_TRUE(k().shown("Canvas/Congrats Dialog"));  // the layout thanks the player with coins
    // Goes to the UI directly because k().click would fail the test on the refusal that is
    // expected here.
    EXPECT_FALSE(k().ui.click(&k().at(kFacebook)).ok());

    // Two restarts, so that a first start which reads the key but spoils it would show up in the
    // second.
    for (int i = 0; i < 2; ++i) {
        restart();
        EXPECT_FALSE(k().interactable(kFacebook));
        EXPECT_TRUE(k().interactable(kYoutube));
        EXPECT_TRUE(k().interactable(kRateForCoins));
    }
    k().click(kYoutube);
    // Only the YouTube link is listed: the restarts above made new kits, each with its own
    // recording device, so the Facebook page is no longer there.
    EXPECT_EQ(k().device.opened, std::vector<std::string>{menu().youtube_Link});
    EXPECT_EQ(disk.getInt("YoutubeSubscribed", 1), 2);
    restart();
    EXPECT_FALSE(k().interactable(kYoutube));
}

// Both buttons open the same store page, but only the one for coins writes RateUsForCoins. The
// plain button is clicked first, because after the other one it could no longer be clicked.
TEST_F(MainMenu, RatingForCoinsDisablesBothRateButtonsButRatingAloneDisablesNothing) {
    const std::string store = k().manager().storePageAddress;
    k().click(kRate);
    EXPECT_EQ(k().device.opened, std::vector<std::string>{store});
    EXPECT_TRUE(k().interactable(kRate));
    EXPECT_TRUE(k().interactable(kRateForCoins));

    k().click(kRateForCoins);
    // No restart lies between the two clicks, so the device still holds the first page and the
    // list grows to two.
    EXPECT_EQ(k().device.opened, (std::vector<std::string>{store, store}));
    EXPECT_FALSE(k().interactable(kRate));
    EXPECT_FALSE(k().interactable(kRateForCoins));
    EXPECT_EQ(disk.getInt("RateUsForCoins", 1), 2);
}

TEST_F(MainMenu, CollectPaysFiveHundredPerClickAndClosesItsDialog) {
    // Shown by hand, without a once-only button, so the payment is tested apart from what normally
    // opens the dialog.
    k().at("Canvas/Congrats Dialog").setActive(true);
    k().click("Canvas/Congrats Dialog/Window/Collect Button");
    EXPECT_FALSE(k().shown("Canvas/Congrats Dialog"));
    EXPECT_EQ(k().text(kCoins), "1500");
    EXPECT_FALSE(k().ui.click(&k().at("Canvas/Congrats Dialog/Window/Collect Button")).ok());  // one showing pays once
    // Called directly, the handler pays again: 1500 + 500 = 2000. It has no guard of its own; what
    // limits a player to one payment is that the click closes the dialog.
    menu().collectButtonClicked();
    // The sum is already in the store without a restart or a scene change, so collecting saves at
    // once.
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 2000);
    EXPECT_EQ(k().text(kCoins), "2000");
}

TEST_F(MainMenu, TheBannerAndTheFirstVideoRequestComeOneSecondAfterTheFirstFrame) {
    EXPECT_FALSE(k().shown("Canvas/Banner"));
    // With steps of 0.125 s this is 7 frames after the one open() ran. The single frame further
    // down is the eighth, and 8 * 0.125 s makes the full second.
    k().advance(0.875);
    EXPECT_FALSE(k().shown("Canvas/Banner"));
    // The kit empties its list of calls at the end of its set-up, so whatever appears here was
    // asked for by the menu scene.
    EXPECT_EQ(k().adCallNames(), std::vector<std::string>{});
    k().frames(1);
    EXPECT_TRUE(k().shown("Canvas/Banner"));
    EXPECT_EQ(k().adCallNames(), (std::vector<std::string>{"requestBannerAd", "showBannerAd", "requestRewardedVideo"}));
}

// The free coins' Watch button before, while and after the simulated network loads a
// video: refused and marked as loading, then the offer itself; and loading again while
// the next video comes, after one has been watched.
TEST_F(MainMenu, TheWatchButtonShowsItIsLoadingUntilAVideoIsReady) {
    const std::string watch = "Canvas/Free Coins Dialog/Window/Watch Button";
    // In order: can be pressed, caption on, loading mark on. shown() reads an object's own active
    // flag, not that of its parents.
    auto state = [&] {
        return std::vector<bool>{k().interactable(watch), k().shown(watch + "/Caption"), k().shown(watch + "/Loading")};
    };
    const std::vector<bool> loading{false, false, true}, ready{true, true, false};
    k().click("Canvas/Free Coins Button");
    k().frames(1);
    EXPECT_EQ(state(), loading);
    EXPECT_EQ(k().text(watch + "/Loading"), "LOADING");
    EXPECT_FALSE(k().ui.click(&k().at(watch)).ok()) << "a tap before the video is there";
    // The refused tap must not leave a request behind, or a later video could pay for it.
    EXPECT_FALSE(k().manager().coinsRewardCheck500);
    // The mark turns while the player waits: every quarter shows within a second.
    std::set<std::string> marks;
    // Eight frames of 0.125 s make one second. The set drops repeats, so its size is the number of
    // different marks seen.
    for (int i = 0; i < 8; ++i) {
        marks.insert(k().text(watch + "/Loading/Spinner"));
        k().frames(1);
    }
    EXPECT_EQ(marks.size(), 4u);

    k().advance(1 + 2);  // the request a second after the first frame, then the load time
    // Checked on the network first, so a failure tells a video that did not load from a button
    // that did not notice it.
    ASSERT_TRUE(k().ads.rewardedReady());
    EXPECT_EQ(state(), ready);
    EXPECT_EQ(k().text(watch + "/Caption"), "Watch  +500");

    k().click(watch);
    ASSERT_TRUE(k().ads.finishRewarded());
    k().frames(1);
    k().click("Canvas/Free Coins Button");
    k().frames(1);
    EXPECT_EQ(state(), loading) << "the next video is still loading";
    // 2.5 s is 20 frames, a little more than the 2 s the simulated network takes to load a video.
    k().advance(2.5);
    EXPECT_EQ(state(), ready);
}

// Needs no menu or world: the mark is worked out from the time alone.
TEST(RewardedVideoButton, ItsMarkTurnsAQuarterEachStepAndRoundAgain) {
    using game::RewardedVideoButton;
    const double step = RewardedVideoButton::kTurnSeconds;
    std::vector<std::string> turn;
    // Samples the middle of each step, because at a boundary rounding could give the mark on
    // either side.
    for (int i = 0; i < 4; ++i) turn.emplace_back(RewardedVideoButton::spinnerMark(i * step + step / 2));
    EXPECT_EQ(std::set<std::string>(turn.begin(), turn.end()).size(), 4u);
    EXPECT_EQ(RewardedVideoButton::spinnerMark(4 * step + step / 2), turn[0]);
    // Step 7 is three steps into the second round (7 - 4 = 3), so it must match the last mark of
    // the first.
    EXPECT_EQ(RewardedVideoButton::spinnerMark(7 * step + step / 2), turn[3]);
    EXPECT_EQ(RewardedVideoButton::spinnerMark(-1), turn[0]) << "before the clock starts";
    EXPECT_EQ(RewardedVideoButton::spinnerMark(std::nan("")), turn[0]);
}

TEST_F(MainMenu, EveryEarnedVideoForCoinsPaysFiveHundredOnce) {
    // Leaves no slack: 8 frames to the request and 16 for the 2 s load are the 24 frames run here.
    k().advance(1 + 2);  // the request, then the simulated network's load time
    for (int video = 1; video <= 2; ++video) {
        SCOPED_TRACE(video);
        ASSERT_TRUE(k().ads.rewardedReady());
        k().click("Canvas/Free Coins Button");
        k().click("Canvas/Free Coins Dialog/Window/Watch Button");
        // The click only notes that coins were asked for. The payment comes after the video has
        // been finished, and clears the flag, as the checks below show.
        EXPECT_TRUE(k().manager().coinsRewardCheck500);
        ASSERT_TRUE(k().ads.finishRewarded());
        k().frames(1);
        EXPECT_FALSE(k().shown("Canvas/Free Coins Dialog"));
        EXPECT_FALSE(k().manager().coinsRewardCheck500);
        // 1500 after the first video and 2000 after the second; a double payment or a missed one
        // shows in the round where it happens.
        EXPECT_EQ(k().text(kCoins), std::to_string(1000 + 500 * video));
        k().advance(3);  // the next video, asked for as this one opened
    }
    auto events = k().analytics.events();
    // The event must match in name and have no parameters; one is expected for each of the two
    // videos.
    EXPECT_EQ(std::count(events.begin(), events.end(), platform::AnalyticsEvent{"Rewarded500Coins1", {}}), 2);
}

TEST_F(MainMenu, ARepeatedEarnedReportPaysNothingMoreNotEvenARequestMadeAfterIt) {
    k().advance(1 + 2);
    k().click("Canvas/Free Coins Button");
    k().click("Canvas/Free Coins Dialog/Window/Watch Button");
    ASSERT_TRUE(k().ads.finishRewarded());
    // Sends the report of the same video a second time before any frame has run, so both are
    // waiting together. The coins must still rise by 500 only.
    k().ads.reportEarned(k().ads.lastEarned());
    k().frames(1);
    EXPECT_EQ(k().text(kCoins), "1500");
    // Asked again before the next video has loaded (a press from code: a tap is refused
    // until the video is there): the old report coming once more is not it.
    k().click("Canvas/Free Coins Button");
    // invoke() calls the button's handler without the UI's check, so the request is noted although
    // no video is ready.
    k().at("Canvas/Free Coins Dialog/Window/Watch Button").get<engine::ui::Button>()->invoke();
    EXPECT_TRUE(k().manager().coinsRewardCheck500);
    // Now a request is open and an old report arrives. Paying on the flag alone would give 2000
    // here, so the report has to be told apart from a new video's.
    k().ads.reportEarned(k().ads.lastEarned());
    k().frames(1);
    EXPECT_EQ(k().text(kCoins), "1500");
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 1500);
    EXPECT_TRUE(k().manager().coinsRewardCheck500);
    EXPECT_TRUE(k().shown("Canvas/Free Coins Dialog"));
    auto events = k().analytics.events();
    // Only the first video was counted; neither repeat may add an event.
    EXPECT_EQ(std::count(events.begin(), events.end(), platform::AnalyticsEvent{"Rewarded500Coins1", {}}), 1);

    // Leaving the menu keeps the request: it is cleared only by its grant.
    k().open("Level Selection");
    EXPECT_TRUE(k().manager().coinsRewardCheck500);
}

TEST_F(MainMenu, AVideoThatIsNotThereGrantsNothingAndKeepsTheRequest) {
    k().click("Canvas/Free Coins Button");
    // Pressed from code: a player's tap is refused while the video loads.
    k().at("Canvas/Free Coins Dialog/Window/Watch Button").get<engine::ui::Button>()->invoke();
    // Two frames are 0.25 s, far short of the 2 s a simulated video needs, so none can have
    // arrived.
    k().frames(2);
    EXPECT_TRUE(k().shown("Canvas/Free Coins Dialog"));
    EXPECT_TRUE(k().manager().coinsRewardCheck500);
    EXPECT_EQ(k().text(kCoins), "1000");
}

// Code outside the scene reaches the menu through Instance(), so it must become null when the menu
// is gone and point to the new one on return.
TEST_F(MainMenu, TheInstanceIsTheLiveMenuAndEmptyOnceItIsGone) {
    EXPECT_EQ(game::MainMenuG::Instance(), &menu());
    k().open("Level Selection");
    k().frames(1);
    EXPECT_EQ(game::MainMenuG::Instance(), nullptr);
    k().open("Main Menu");
    EXPECT_EQ(game::MainMenuG::Instance(), &menu());
    // The coins of a later video go to the new menu.
    k().manager().coinsRewardCheck500 = true;
    // Calls the manager directly with the flag set by hand, so no ad is involved: 1000 + 500 shows
    // in the label of the new menu.
    k().manager().onRewardedVideoCompleted();
    EXPECT_EQ(k().text(kCoins), "1500");
}

TEST_F(MainMenu, QuittingGoesThroughTheExitDialog) {
    k().click("Canvas/Exit Button");
    EXPECT_TRUE(k().shown("Canvas/Exit Dialog"));
    k().click("Canvas/Exit Dialog/Window/No Button");
    EXPECT_FALSE(k().shown("Canvas/Exit Dialog"));
    // The device only counts requests to quit, so the test can go on after one.
    EXPECT_EQ(k().device.quitCount, 0);
    // The back key does not quit here.
    k().world.input().setKey("escape", true);
    k().frames(2);
    EXPECT_EQ(k().device.quitCount, 0);
    // Released before the next clicks, so that the quit counted at the end comes from the Yes
    // button.
    k().world.input().setKey("escape", false);
    k().click("Canvas/Exit Button");
    k().click("Canvas/Exit Dialog/Window/Yes Button");
    EXPECT_EQ(k().device.quitCount, 1);
}

TEST_F(MainMenu, OutsidePagesAreHttpsSettingsOfTheLayout) {
    k().click("Canvas/More Games Button");
    k().click("Canvas/Privacy Button");
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(k().device.opened.size(), 2u);
    EXPECT_EQ(k().device.opened[0], menu().moreGamesLink);
    EXPECT_EQ(k().device.opened[1], menu().privacyPolicyLink);
    for (const std::string& a : {menu().moreGamesLink, menu().privacyPolicyLink, menu().fb_link, menu().youtube_Link})
        EXPECT_TRUE(a.starts_with("https://")) << a;
}

TEST_F(MainMenu, TheScreenButtonsLeadToTheirScenes) {
    k().click("Canvas/Character Button");
    EXPECT_TRUE(k().loadingShown());
    // Nine steps of 0.125 s, one more than a full second. The loading overlay shows at the click,
    // and the new scene is in place by the end of this wait.
    k().advance(1.125);
    EXPECT_EQ(k().world.sceneName(), "Character Selection");
    // Loads the menu directly, without the loading overlay or its wait.
    k().open("Main Menu");
    k().click("Canvas/Play Button");
    k().advance(1.125);
    EXPECT_EQ(k().world.sceneName(), "Level Selection");
}

}  // namespace
}  // namespace menutest
