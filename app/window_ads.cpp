#include "app/window_ads.hpp"

#include <algorithm>
#include <string>

#include "engine/render/overlay.hpp"
#include "engine/world.hpp"
#include "platform/ads.hpp"

namespace app {

namespace {

using engine::render::HAlign;
using engine::render::ScreenRect;
using engine::render::TextStyle;
using engine::render::VAlign;
using platform::AdPosition;

// Ad sizes are in the SDK's density-independent units; a phone's short side is about 360.
float unitPixels(const engine::render::Overlay& o) { return std::min(o.screenWidth(), o.screenHeight()) / 360.0f; }

ScreenRect place(AdPosition p, float w, float h, float sw, float sh) {
    float left = 0, centre = (sw - w) / 2, right = sw - w, top = 0, middle = (sh - h) / 2, bottom = sh - h;
    switch (p) {
        case AdPosition::Top:
            return {centre, top, w, h};
        case AdPosition::Bottom:
            return {centre, bottom, w, h};
        case AdPosition::TopLeft:
            return {left, top, w, h};
        case AdPosition::TopRight:
            return {right, top, w, h};
        case AdPosition::BottomLeft:
            return {left, bottom, w, h};
        case AdPosition::BottomRight:
            return {right, bottom, w, h};
        case AdPosition::Center:
            return {centre, middle, w, h};
    }
    return {centre, top, w, h};
}

TextStyle centred(int size, engine::Color color) {
    TextStyle s;
    s.size = size;
    s.color = color;
    s.h = HAlign::Center;
    s.v = VAlign::Middle;
    return s;
}

}  // namespace

void drawAds(engine::World& world, engine::render::Overlay& o) {
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (!ads) return;
    float k = unitPixels(o), sw = o.screenWidth(), sh = o.screenHeight();
    for (const auto& [key, banner] : ads->banners()) {
        if (!banner.shown) continue;
        // A "smart" banner (width 0 or less) spans the screen.
        float w = banner.size.width > 0 ? static_cast<float>(banner.size.width) * k : sw;
        float h = static_cast<float>(std::max(banner.size.height, 1)) * k;
        ScreenRect r = place(banner.position, std::min(w, sw), std::min(h, sh), sw, sh);
        o.fill(r, {0.95f, 0.85f, 0.25f, 0.92f});
        o.fill({r.x + 2, r.y + 2, r.width - 4, r.height - 4}, {0.15f, 0.13f, 0.05f, 0.92f});
        o.text(r, "AD  banner " + std::to_string(banner.size.width) + "x" + std::to_string(banner.size.height),
               centred(std::max(10, static_cast<int>(r.height * 0.35f)), {0.95f, 0.85f, 0.25f, 1}));
    }
    bool video = ads->rewardedShowing();
    if (!video && !ads->interstitialShowing()) return;
    o.fill({0, 0, sw, sh}, {0.05f, 0.05f, 0.07f, 0.94f});
    int big = std::max(14, static_cast<int>(sh / 14)), small = std::max(10, static_cast<int>(sh / 30));
    o.text({0, sh * 0.3f, sw, sh * 0.2f}, video ? "AD  rewarded video" : "AD  interstitial",
           centred(big, {0.95f, 0.85f, 0.25f, 1}));
    o.text({0, sh * 0.55f, sw, sh * 0.15f}, video ? "tap to watch to the end" : "tap to close",
           centred(small, {0.85f, 0.85f, 0.85f, 1}));
}

bool tapAd(engine::World& world) {
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (!ads) return false;
    if (ads->rewardedShowing()) return ads->finishRewarded();
    if (ads->interstitialShowing()) return ads->closeShowing();
    return false;
}

}  // namespace app
