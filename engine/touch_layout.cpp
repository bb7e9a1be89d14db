/*
 * Provides the standard control places, mirrors them, and checks or repairs a player's own.
 * Centres are kept as fractions and sides in canvas units, so the geometry is tested after scaling
 * to the reference canvas. fault() judges a whole layout, overlaps included, while clamped() fits
 * one control and knows nothing of its neighbours.
 */
#include "engine/touch_layout.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float W = TouchLayout::kReferenceWidth, H = TouchLayout::kReferenceHeight;

// The mission scene's full control set: the pad 180 in from the bottom-left corner, the
// buttons in two columns from the bottom-right one.
constexpr TouchPlace fromBottomRight(float right, float bottom, float size) {
    // For fire, 120 from both edges gives x = 1160 / 1280 = 0.90625 and y = 600 / 720, about
    // 0.833.
    return {(W - right) / W, (H - bottom) / H, size};
}

struct Box {
    float left, top, right, bottom;
};
Box boxOf(const TouchPlace& p) {
    const float cx = p.x * W, cy = p.y * H, half = p.size / 2;
    return {cx - half, cy - half, cx + half, cy + half};
}

}  // namespace

std::array<TouchPlace, kTouchControlCount> TouchLayout::standardPlaces() {
    // The order must follow TouchControlId, whose values index this array.
    return {{
        {180 / W, (H - 180) / H, 260},   // move pad
        fromBottomRight(120, 120, 120),  // fire
        fromBottomRight(260, 120, 120),  // aim
        fromBottomRight(120, 260, 120),  // reload
        fromBottomRight(260, 260, 120),  // crouch
        fromBottomRight(120, 400, 120),  // use
    }};
}

std::string_view touchControlName(TouchControlId c) {
    static constexpr std::string_view names[kTouchControlCount] = {"Move Pad", "Fire",   "Aim",
                                                                   "Reload",   "Crouch", "Use"};
    return names[static_cast<std::size_t>(c)];
}

TouchLayout TouchLayout::mirrored() const {
    TouchLayout m = *this;
    // Only x flips: the standard pad goes from 0.140625 to 0.859375.
    for (TouchPlace& p : m.places) p.x = 1 - p.x;
    return m;
}

std::optional<std::string> TouchLayout::fault() const {
    for (std::size_t i = 0; i < kTouchControlCount; ++i) {
        const auto id = static_cast<TouchControlId>(i);
        const TouchPlace& p = places[i];
        const std::string name(touchControlName(id));
        // Must come first: every comparison with NaN is false, so the tests below would let one
        // through.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.size)) return name + " is not a number";
        if (p.size < minSize(id)) return name + " is smaller than " + std::to_string(static_cast<int>(minSize(id)));
        if (p.size > kMaxSize) return name + " is larger than " + std::to_string(static_cast<int>(kMaxSize));
        const Box b = boxOf(p);
        if (b.left < 0 || b.top < 0 || b.right > W || b.bottom > H) return name + " is off the screen";
    }
    for (std::size_t i = 0; i < kTouchControlCount; ++i)
        for (std::size_t j = i + 1; j < kTouchControlCount; ++j) {
            const Box a = boxOf(places[i]), b = boxOf(places[j]);
            // Strict comparisons let two controls share an edge. Standard fire and aim have
            // centres 140 apart and sides of 120, which leaves a gap of 20.
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                return std::string(touchControlName(static_cast<TouchControlId>(i))) + " overlaps " +
                       std::string(touchControlName(static_cast<TouchControlId>(j)));
        }
    return std::nullopt;
}

TouchPlace TouchLayout::clamped(TouchControlId c, TouchPlace p) {
    // Size is settled first because the margins below derive from it. At the largest, 360, hy is
    // 0.25, so the lower bound stays under the upper one, as std::clamp requires.
    p.size = std::clamp(std::isfinite(p.size) ? p.size : minSize(c), minSize(c), kMaxSize);
    const float hx = p.size / 2 / W, hy = p.size / 2 / H;
    p.x = std::clamp(std::isfinite(p.x) ? p.x : 0.5f, hx, 1 - hx);
    p.y = std::clamp(std::isfinite(p.y) ? p.y : 0.5f, hy, 1 - hy);
    return p;
}

}  // namespace engine
