/*
 * Maps icon names to glyphs of the icon font and describes the Icon component to the scene loader.
 * A name read from a scene passes through the IconId codec, which uses iconText() to test it; the
 * same function turns the name into UTF-8 text.
 */
#include "engine/ui/icon.hpp"

#include <array>

#include "engine/ui/codecs.hpp"

namespace engine::ui {

namespace {

// The font of this Debian release lacks a few things a shooter needs; the nearest glyph
// stands in (a row of rounds for ammo, a timer for the bomb, a warning sign for a mine).
constexpr std::array<IconName, 39> kIcons{{
    {"coins", 0xF178},     {"energy", 0xF241},     {"settings", 0xF493},   {"sound", 0xF57E}, {"sound-off", 0xF581},
    {"music", 0xF387},     {"play", 0xF40A},       {"pause", 0xF3E4},      {"back", 0xF04D},  {"exit", 0xF206},
    {"close", 0xF156},     {"star", 0xF4CE},       {"star-empty", 0xF4D2}, {"lock", 0xF33E},  {"unlocked", 0xF33F},
    {"video", 0xF567},     {"crosshair", 0xF1A3},  {"health", 0xF2D1},     {"ammo", 0xF576},  {"reload", 0xF453},
    {"rate", 0xF4CF},      {"more-games", 0xF297}, {"privacy", 0xF498},    {"bomb", 0xF51B},  {"mine", 0xF029},
    {"hostage", 0xF005},   {"target", 0xF4FE},     {"timer", 0xF51B},      {"alert", 0xF026}, {"store", 0xF2BC},
    {"check", 0xF12C},     {"next", 0xF142},       {"replay", 0xF459},     {"home", 0xF2DC},  {"previous", 0xF141},
    {"music-off", 0xF38A}, {"facebook", 0xF20C},   {"youtube", 0xF5C3},    {"map", 0xF34D},
}};

// Each branch handles one encoded length, from one to four bytes. The glyphs in kIcons all take
// the three-byte branch: 0xF178 becomes EF 85 B8, with 4, 6 and 6 bits of the code in the three
// bytes.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

// The span stays valid for the whole run, since kIcons has static storage.
std::span<const IconName> iconNames() { return kIcons; }

// A linear search that needs a non-null name in each entry, so the array size must match the
// number of entries when one is added or removed. Two names may share a glyph, as "bomb" and
// "timer" do.
std::string iconText(std::string_view name) {
    for (const IconName& i : kIcons)
        if (name == i.name) return utf8(i.glyph);
    return {};
}

}  // namespace engine::ui

namespace engine::detail {

// Has to stand before Icon::describe(), which uses it for the "icon" field.
template <>
struct Codec<ui::IconId> {
    static std::string name() { return "icon name"; }
    static nlohmann::json get(const ui::IconId& i) { return i.name; }
    static void set(ui::IconId& i, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) fieldMismatch("an icon name", j);
        std::string n = j.get<std::string>();
        // An empty name is allowed and means no icon. For others, empty text is a sure sign of an
        // unknown name, because utf8() returns at least one byte.
        if (!n.empty() && ui::iconText(n).empty()) {
            std::string known;
            for (const ui::IconName& k : ui::iconNames()) known += (known.empty() ? "" : ", ") + std::string(k.name);
            throw FieldError("unknown icon '" + n + "' (known: " + known + ")");
        }
        i.name = std::move(n);
    }
};

}  // namespace engine::detail

namespace engine::ui {

ENGINE_DEFINE_KIND(Icon)
void Icon::describe(TypeBuilder<Icon>& t) {
    // Only scene values meet the name check above; code that assigns icon directly bypasses it.
    t.field("icon", &Icon::icon).field("color", &Icon::color).field("scale", &Icon::scale);
}

}  // namespace engine::ui
