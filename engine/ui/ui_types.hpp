#pragma once
// Plain value types of the UI model. Screen space is in pixels with the origin at the
// top-left corner and y growing downwards, the way touch input and the GUI pass see it;
// canvas space is the same with the canvas's scale factor divided out.

#include <string>
#include <string_view>

namespace engine::ui {

struct Vec2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vec2&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;

    constexpr float right() const { return x + width; }
    constexpr float bottom() const { return y + height; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    // Left and top edges belong to the rectangle, right and bottom ones to the next.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    constexpr Rect scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
};

// Density-independent units: a phone's short side is about 360 dp whatever its pixels.
constexpr float pixelsPerDp(Vec2 screen) { return (screen.x < screen.y ? screen.x : screen.y) / 360.0f; }
// The smallest square a finger can hit reliably (about 9 mm).
inline constexpr float kMinTouchDp = 48;

// Pixels kept free at each edge of the screen.
// A part of a picture, in texture coordinates (0..1 from the top left).
struct TexturePart {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool operator==(const Insets&) const = default;
    constexpr Insets operator+(const Insets& o) const {
        return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
    }
};

// Where text sits in its rectangle; scene files spell these out ("upperLeft" ...).
enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// The faces text is drawn in: plain sans for sentences, the condensed display face for
// titles, numbers and buttons, the icon font for icons (engine/ui/icon.hpp).
// Auto lets the label choose (engine/ui/label.hpp).
enum class FontFace { Text, Display, Icon, Auto };
const char* fontFaceName(FontFace f);
bool parseFontFace(std::string_view name, FontFace& out);

const char* textAlignName(TextAlign a);
// False when the name is none of textAlignName's.
bool parseTextAlign(std::string_view name, TextAlign& out);

}  // namespace engine::ui
