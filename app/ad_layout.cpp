/*
 * Turns the banners the simulated ad network is showing into screen rectangles, and those
 * rectangles into the heights the UI leaves free at the top and bottom. bannerPlaces does the
 * geometry and bannerBands reduces its result to one height per edge. reserveBannerBands hands the
 * UI system a callback that repeats both steps at each call, so nothing is cached and the bands
 * follow the banners currently shown.
 */
#include "app/ad_layout.hpp"

#include <algorithm>

#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "platform/ads.hpp"

namespace app {

using engine::ui::Rect;
using platform::AdPosition;

float adUnitPixels(engine::ui::Vec2 screen) { return engine::ui::pixelsPerDp(screen); }

std::vector<BannerPlace> bannerPlaces(engine::World& world, engine::ui::Vec2 screen, Rect safe) {
    std::vector<BannerPlace> out;
    auto* ads = world.services().find<platform::SimulatedAdNetwork>();
    if (!ads) return out;
    const float k = adUnitPixels(screen);
    for (const auto& [key, banner] : ads->banners()) {
        if (!banner.shown) continue;
        // A "smart" banner (width 0 or less) spans the safe area.
        float w = std::min(banner.size.width > 0 ? static_cast<float>(banner.size.width) * k : safe.width, safe.width);
        // A height of 0 or less counts as one unit, and both sides are capped at the safe area.
        // With k = 3 and a safe area 1080 wide at x = 0, a 320 by 50 banner becomes 960 by 150 and
        // its centred left edge is (1080 - 960) / 2 = 60.
        float h = std::min(static_cast<float>(std::max(banner.size.height, 1)) * k, safe.height);
        float left = safe.x, centre = safe.x + (safe.width - w) / 2, right = safe.right() - w;
        float top = safe.y, middle = safe.y + (safe.height - h) / 2, bottom = safe.bottom() - h;
        BannerPlace p{key, {centre, top, w, h}, false, false};
        switch (banner.position) {
            case AdPosition::Top:
                p.rect = {centre, top, w, h};
                p.top = true;
                break;
            case AdPosition::Bottom:
                p.rect = {centre, bottom, w, h};
                p.bottom = true;
                break;
            case AdPosition::TopLeft:
                p.rect = {left, top, w, h};
                p.top = true;
                break;
            case AdPosition::TopRight:
                p.rect = {right, top, w, h};
                p.top = true;
                break;
            case AdPosition::BottomLeft:
                p.rect = {left, bottom, w, h};
                p.bottom = true;
                break;
            case AdPosition::BottomRight:
                p.rect = {right, bottom, w, h};
                p.bottom = true;
                break;
            case AdPosition::Center:
                p.rect = {centre, middle, w, h};
                break;
        }
        out.push_back(std::move(p));
    }
    return out;
}

engine::ui::Insets bannerBands(engine::World& world, engine::ui::Vec2 screen, Rect safe) {
    engine::ui::Insets bands;
    for (const BannerPlace& p : bannerPlaces(world, screen, safe)) {
        // The tallest banner decides, not the sum, because banners on one edge all start at that
        // edge: heights of 150 at top left and 270 at top right need a band of 270. A centred
        // banner sets neither flag and reserves nothing.
        if (p.top) bands.top = std::max(bands.top, p.rect.height);
        if (p.bottom) bands.bottom = std::max(bands.bottom, p.rect.height);
    }
    return bands;
}

void reserveBannerBands(engine::World& world) {
    auto* ui = world.services().find<engine::ui::UiSystem>();
    if (!ui) return;
    // The callback holds the world by reference and the UI system by pointer, so both must outlive
    // every call to it.
    ui->reservedBands = [&world, ui](engine::ui::Vec2 screen) {
        return bannerBands(world, screen, ui->safeRect(screen));
    };
}

}  // namespace app
