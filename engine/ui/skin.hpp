#pragma once
// The game's look in one table: each skin style names the colour of a panel's fill and of
// its thin edge and how round its corners are. Pictures in the catalog that have no file
// name a style (and an icon) instead, so every screen is skinned without art files; the
// palette and the spacing scale are written up in docs/UI.md.

#include <optional>
#include <span>
#include <string_view>

#include "engine/math.hpp"

namespace engine::ui {

struct SkinStyle {
    const char* name;
    Color fill;
    Color edge;
    float radius;    // canvas units
    bool pressable;  // a button's face: drawn lower and darker while held
};
std::span<const SkinStyle> skinStyles();
const SkinStyle* findSkinStyle(std::string_view name);

// An icon's own colour where its meaning has one (gold coins and stars, orange energy);
// white for the rest.
Color iconColor(std::string_view icon);

// Space between things, in canvas units (a 1280 × 720 reference canvas is a phone's
// 640 × 360 dp, so 8 units are 4 dp).
inline constexpr float kSpaceSmall = 8, kSpace = 16, kSpaceLarge = 32;

}  // namespace engine::ui
