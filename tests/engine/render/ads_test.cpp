#include <gtest/gtest.h>

#include "app/window_ads.hpp"
#include "platform/ads.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Bitmap;
using platform::AdPosition;
using platform::InterstitialSlot;

namespace {

struct Ads : Offscreen {
    platform::SimulatedAdNetwork network{[this] { return world.time().unscaledTotal(); }};

    void SetUp() override {
        Offscreen::SetUp();
        if (IsSkipped()) return;
        world.services().set<platform::SimulatedAdNetwork>(&network);
        network.initialize("app", true);
        renderer->drawOverlay = [this](engine::render::Overlay& o) { app::drawAds(world, o); };
    }
    void TearDown() override {
        world.services().set<platform::SimulatedAdNetwork>(nullptr);
        Offscreen::TearDown();
    }
    static bool yellowish(Pixel p) { return p[0] > 200 && p[1] > 180 && p[2] < 100; }
};

TEST_F(Ads, ShownBannersTakeTheirPlaceAndSize) {
    // 160 × 120 pixels: 120 / 360 of a pixel per unit, so 320 × 50 units is about 107 × 17 pixels.
    network.loadBanner("menu", "unit", {320, 50}, AdPosition::Bottom);
    Bitmap hidden = draw();
    network.showBanner("menu");
    Bitmap shown = draw();
    EXPECT_EQ(shown.pixel(kCx, 5), hidden.pixel(kCx, 5));   // the top is the game's
    EXPECT_TRUE(yellowish(shown.pixel(kCx, kHeight - 1)));  // the banner's edge at the bottom
    EXPECT_TRUE(yellowish(shown.pixel(kCx - 52, kHeight - 8)));
    EXPECT_FALSE(yellowish(shown.pixel(kCx - 60, kHeight - 8)));  // and no wider
    EXPECT_FALSE(yellowish(shown.pixel(kCx, kHeight - 20)));      // nor taller
    network.hideBanner("menu");
    EXPECT_EQ(draw().rgba, hidden.rgba);
}

TEST_F(Ads, FullScreenAdsCoverTheGameAndATapEndsThem) {
    camera();
    mesh("Box", Primitive::Box, {0, 1, 0}, {1, 1, 1}, {1, 0, 0, 1}).get<MeshRenderer>()->unlit = true;
    Bitmap game = draw();
    EXPECT_FALSE(app::tapAd(world));  // nothing showing: the tap is the game's

    network.loadInterstitial(InterstitialSlot::Simple, "unit");
    network.showInterstitial(InterstitialSlot::Simple);
    for (int i = 0; i < 120 && !network.interstitialShowing(); ++i) {
        network.poll();
        draw();
    }
    ASSERT_TRUE(network.interstitialShowing());
    Pixel covered = draw().pixel(kCx, kCy);
    EXPECT_LT(covered[0], 60) << describe(covered);  // the red box is hidden
    // Until its countdown is over the tap is the ad's, and it stays.
    EXPECT_TRUE(app::tapAd(world));
    EXPECT_TRUE(network.interstitialShowing());
    while (network.fullScreenShownFor() < network.timing().interstitialCloseAfterSeconds) draw();
    EXPECT_TRUE(app::tapAd(world));
    EXPECT_FALSE(network.interstitialShowing());
    EXPECT_EQ(draw().rgba, game.rgba);
}

// A rewarded video: its progress bar fills along the video's length; a tap on it stands for
// watching to the end, one on its close control ends it unpaid.
TEST_F(Ads, RewardedVideosShowTheirProgressAndCanBeClosedEarly) {
    int earned = 0, closed = 0;
    network.setCallbacks(
        {nullptr, [&](platform::RewardedVideoId) { ++earned; }, [&](platform::RewardedVideoId) { ++closed; }, nullptr});
    const engine::ui::Vec2 screen{kWidth, kHeight};
    auto play = [&] {
        network.loadRewarded("unit");
        for (int i = 0; i < 600 && !network.rewardedReady(); ++i) {
            network.poll();
            draw();
        }
        ASSERT_TRUE(network.rewardedReady());
        network.showRewarded();
        ASSERT_TRUE(network.rewardedShowing());
    };
    // The yellow share of the bar's row near the bottom of the screen.
    auto progress = [&](const Bitmap& f) {
        int best = 0;
        for (int y = kHeight - 12; y < kHeight; ++y) {
            int n = 0;
            for (int x = 0; x < kWidth; ++x) n += yellowish(f.pixel(x, y));
            best = std::max(best, n);
        }
        return best;
    };
    play();
    int early = progress(draw());
    for (int i = 0; i < 240; ++i) draw();  // 4 s of a 15 s video
    int later = progress(draw());
    EXPECT_GT(later, early + 10) << early << " then " << later;
    EXPECT_LT(later, kWidth / 2);
    EXPECT_TRUE(app::tapAd(world, {kCx, kCy}, screen));  // on the video: watched to the end
    network.poll();
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(closed, 1);

    play();
    EXPECT_TRUE(app::tapAd(world, {kWidth - 10, 10}, screen));  // its close control, top right
    network.poll();
    EXPECT_FALSE(network.rewardedShowing());
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(closed, 2);
}

}  // namespace
