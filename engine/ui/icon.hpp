#pragma once
// An icon from the installed icon font, drawn as large as its rectangle's shorter side
// allows and centred in it. Icons are named by what they mean to the player ("coins",
// "settings", "video" ...); kIcons says which glyph each is, so a scene never holds a
// code point and a misspelt name fails when the scene loads.
//
// Scene fields: icon (a name of kIcons), color ([r, g, b, a]), scale (share of the
// shorter side the glyph fills, default 0.8).

#include <span>
#include <string>
#include <string_view>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine::ui {

struct IconName {
    const char* name;
    char32_t glyph;  // in fonts-materialdesignicons-webfont 1.6
};
std::span<const IconName> iconNames();
// The glyph's UTF-8 text; empty for an unknown name.
std::string iconText(std::string_view name);

// An icon name known to iconNames(); anything else is refused when a scene sets it.
struct IconId {
    std::string name;
    bool operator==(const IconId&) const = default;
};

class Icon : public Component {
    ENGINE_KIND(Icon)
public:
    IconId icon;
    Color color{1, 1, 1, 1};
    float scale = 0.8f;
};

}  // namespace engine::ui
