#include "app/window_ads.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ad_layout.hpp"
#include "engine/render/overlay.hpp"
#include "engine/ui/icon.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "platform/ads.hpp"

namespace app {

namespace {

using engine::render::HAlign;
using engine::render::ScreenRect;
using engine::render::TextStyle;
using engine::render::VAlign;
using engine::ui::FontFace;

constexpr engine::Color kAdYellow{0.95f, 0.85f, 0.25f, 1};

TextStyle centred(int size, engine::Color color, FontFace face = FontFace::Text) {
    TextStyle s;
    s.size = size;
    s.color = color;
    s.h = HAlign::Center;
    s.v = VAlign::Middle;
    s.wrap = false;
    s.face = face;
    return s;
}

ScreenRect sr(const engine::ui::Rect& r) { return {r.x, r.y, r.width, r.height}; }

engine::ui::Rect safeOf(engine::World& world, engine::ui::Vec2 screen) {
    auto* ui = world.services().find<engine::ui::UiSystem>();
    return ui ? ui->safeRect(screen) : engine::ui::Rect{0, 0, screen.x, screen.y};
}

// The small yellow "Ad" badge a network puts in a corner of what it shows.
void badge(engine::render::Overlay& o, float x, float y, float h) {
    ScreenRect b{x, y, h * 1.6f, h};
    o.fill(b, kAdYellow);
    o.text(b, "Ad", centred(std::max(8, static_cast<int>(h * 0.75f)), {0.1f, 0.1f, 0.1f, 1}));
}

// Where the close control of a full-screen ad sits: the safe area's top-right corner.
engine::ui::Rect closeArea(engine::ui::Rect safe, float k) {
    float s = 40 * k;
    return {safe.right() - s - 8 * k, safe.y + 8 * k, s, s};
}

}  // namespace

void drawAds(engine::World& world, engine::render::Overlay& o) {
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (!ads) return;
    const engine::ui::Vec2 screen{o.screenWidth(), o.screenHeight()};
    const engine::ui::Rect safe = safeOf(world, screen);
    const float k = adUnitPixels(screen);
    const auto banners = bannerPlaces(world, screen, safe);
    // The band a banner sits in is the ad's, across the screen: the game's UI is laid out
    // beside it (app/ad_layout.hpp), so what shows there is the ad slot's own backdrop.
    for (const BannerPlace& p : banners)
        if (p.top || p.bottom) o.fill({0, p.rect.y, screen.x, p.rect.height}, {0.07f, 0.07f, 0.08f, 1});
    for (const BannerPlace& p : banners) {
        // A framed placeholder of the banner's real size: a yellow frame, its size inside,
        // the "Ad" badge in its corner.
        ScreenRect r = sr(p.rect);
        o.fill(r, kAdYellow);
        o.fill({r.x + 2, r.y + 2, r.width - 4, r.height - 4}, {0.15f, 0.13f, 0.05f, 0.95f});
        std::string size = std::to_string(static_cast<int>(std::lround(p.rect.width / k))) + " x " +
                           std::to_string(static_cast<int>(std::lround(p.rect.height / k)));
        o.text(r, "banner  " + size, centred(std::max(8, static_cast<int>(r.height * 0.35f)), kAdYellow));
        badge(o, r.x + 2, r.y + 2, std::max(8.0f, std::min(r.height * 0.4f, 14 * k)));
    }
    const bool video = ads->rewardedShowing();
    if (!video && !ads->interstitialShowing()) return;
    const float sw = screen.x, sh = screen.y;
    const platform::SimulatedAdTiming& t = ads->timing();
    const double shown = ads->fullScreenShownFor();
    o.fill({0, 0, sw, sh}, {0.05f, 0.05f, 0.07f, 1});
    badge(o, safe.x + 8 * k, safe.y + 8 * k, 16 * k);
    int big = std::max(14, static_cast<int>(24 * k)), small = std::max(10, static_cast<int>(14 * k));
    o.text({0, sh * 0.3f, sw, sh * 0.2f}, video ? "REWARDED VIDEO" : "INTERSTITIAL",
           centred(big, kAdYellow, FontFace::Display));
    const engine::ui::Rect close = closeArea(safe, k);
    if (video) {
        // Progress along the video's length; the reward comes at its end.
        float f = static_cast<float>(std::clamp(shown / std::max(t.rewardedVideoSeconds, 0.001), 0.0, 1.0));
        ScreenRect bar{safe.x + 24 * k, safe.bottom() - 24 * k, safe.width - 48 * k, 6 * k};
        o.fill(bar, {0.3f, 0.3f, 0.32f, 1});
        o.fill({bar.x, bar.y, bar.width * f, bar.height}, kAdYellow);
        int left = static_cast<int>(std::ceil(std::max(t.rewardedVideoSeconds - shown, 0.0)));
        o.text({0, sh * 0.55f, sw, sh * 0.12f},
               left > 0 ? "Reward in " + std::to_string(left) + " s  -  tap to watch to the end" : "Reward earned",
               centred(small, {0.85f, 0.85f, 0.85f, 1}));
        o.text(sr(close), engine::ui::iconText("close"),
               centred(static_cast<int>(close.height * 0.8f), {1, 1, 1, 0.8f}, FontFace::Icon));
        return;
    }
    int left = static_cast<int>(std::ceil(std::max(t.interstitialCloseAfterSeconds - shown, 0.0)));
    if (left > 0) {
        o.text(sr(close), std::to_string(left),
               centred(static_cast<int>(close.height * 0.6f), {1, 1, 1, 0.8f}, FontFace::Display));
    } else {
        o.panel(sr(close), {0.2f, 0.2f, 0.22f, 1}, {1, 1, 1, 0.4f}, close.height / 2);
        o.text(sr(close), engine::ui::iconText("close"),
               centred(static_cast<int>(close.height * 0.7f), {1, 1, 1, 1}, FontFace::Icon));
    }
    o.text({0, sh * 0.55f, sw, sh * 0.12f},
           left > 0 ? "You can close this ad in " + std::to_string(left) + " s" : "Tap to close",
           centred(small, {0.85f, 0.85f, 0.85f, 1}));
}

bool tapAd(engine::World& world) {
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (!ads) return false;
    if (ads->rewardedShowing()) return ads->finishRewarded();
    if (ads->interstitialShowing()) {
        // Before its countdown is over a tap lands on the ad, which does not close yet.
        if (ads->fullScreenShownFor() >= ads->timing().interstitialCloseAfterSeconds) ads->closeShowing();
        return true;
    }
    return false;
}

bool tapAd(engine::World& world, engine::ui::Vec2 at, engine::ui::Vec2 screen) {
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (ads && ads->rewardedShowing() && closeArea(safeOf(world, screen), adUnitPixels(screen)).contains(at))
        return ads->closeShowing();  // closed early: no reward
    return tapAd(world);
}

}  // namespace app
