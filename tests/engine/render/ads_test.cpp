#include <gtest/gtest.h>

#include "app/window_ads.hpp"
#include "platform/ads.hpp"
#include "tests/engine/render/support.hpp"

using namespace rendertest;
using engine::render::Bitmap;
using platform::AdPosition;
using platform::InterstitialSlot;

namespace {

constexpr int kCx = Offscreen::kWidth / 2, kCy = Offscreen::kHeight / 2;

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
    EXPECT_TRUE(app::tapAd(world));
    EXPECT_FALSE(network.interstitialShowing());
    EXPECT_EQ(draw().rgba, game.rgba);
}

}  // namespace
