#pragma once
// Where the player wants the mission's on-screen controls: the move pad and each button,
// by its centre (fractions of the screen, (0, 0) its top-left corner) and its side (HUD
// canvas units, 720 to the screen's height). One layout serves every control set of every
// mission; a set places the controls it has and leaves the rest.
//
// `custom` false means the scene's own places: the layout's places then read as the
// standard ones, which match the scene's full set on a 16:9 screen. A layout that could
// trap a thumb (a control off the screen, two controls on top of each other, one too small
// to hit, a number that is no number) is refused as a whole: `fault()` says why.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class TouchControlId { MovePad, Fire, Aim, Reload, Crouch, Use };
inline constexpr std::size_t kTouchControlCount = 6;

struct TouchPlace {
    float x = 0, y = 0;  // centre, fractions of the screen
    float size = 0;      // side, HUD canvas units
    bool operator==(const TouchPlace&) const = default;
};

struct TouchLayout {
    // The screen the fractions are checked on: the HUD's reference canvas.
    static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
    static constexpr float kMinButton = 80, kMinPad = 160;  // smaller is hard to find by feel
    static constexpr float kMaxSize = 360;

    bool custom = false;
    std::array<TouchPlace, kTouchControlCount> places = standardPlaces();

    static std::array<TouchPlace, kTouchControlCount> standardPlaces();
    static TouchLayout standard() { return {}; }
    // The left hand's: every control mirrored across the screen's middle.
    static TouchLayout leftHanded() { return standard().mirrored(); }

    TouchPlace& operator[](TouchControlId c) { return places[static_cast<std::size_t>(c)]; }
    const TouchPlace& operator[](TouchControlId c) const { return places[static_cast<std::size_t>(c)]; }

    TouchLayout mirrored() const;
    // The look area takes the side of the screen the move pad leaves.
    bool lookOnLeft() const { return (*this)[TouchControlId::MovePad].x > 0.5f; }
    // Why this layout cannot be used, or nothing.
    std::optional<std::string> fault() const;
    // The place kept inside the reference screen, at least its minimum and at most the largest size.
    static TouchPlace clamped(TouchControlId c, TouchPlace p);
    static float minSize(TouchControlId c) { return c == TouchControlId::MovePad ? kMinPad : kMinButton; }

    bool operator==(const TouchLayout&) const = default;
};

// "Move Pad", "Fire" ... as the settings keys and the editor name them.
std::string_view touchControlName(TouchControlId c);

}  // namespace engine
