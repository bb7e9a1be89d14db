/*
 * Holds the fixed table of skin styles and the lookups by style name and icon name. The table is
 * constant, so the pointers and the span handed out stay valid for the whole run.
 */
#include "engine/ui/skin.hpp"

#include <array>

namespace engine::ui {

namespace {

// Muted military ground for panels, orange for what to press, dark red for leaving.
constexpr Color kEdge{0.85f, 0.88f, 0.92f, 0.35f};
// Each row gives name, fill, edge, radius and pressable. Keep the array's count equal to the rows:
// a missing row would leave a null name, which the comparison in findSkinStyle cannot take.
constexpr std::array<SkinStyle, 11> kStyles{{
    {"background", {0.16f, 0.19f, 0.20f, 1}, {0, 0, 0, 0}, 0, false},
    {"panel", {0.10f, 0.12f, 0.14f, 0.86f}, kEdge, 16, false},
    {"dialog", {0.10f, 0.12f, 0.14f, 1}, kEdge, 16, false},  // opaque: no button shows through
    {"card", {0.24f, 0.27f, 0.25f, 0.95f}, kEdge, 16, true},
    {"primary", {0.93f, 0.52f, 0.16f, 1}, {1, 0.80f, 0.55f, 0.6f}, 16, true},
    {"secondary", {0.29f, 0.34f, 0.38f, 0.95f}, kEdge, 16, true},
    {"danger", {0.55f, 0.13f, 0.12f, 0.95f}, {1, 0.6f, 0.55f, 0.45f}, 16, true},
    {"frame", {0.05f, 0.06f, 0.07f, 0.8f}, kEdge, 8, false},
    {"track", {0.05f, 0.06f, 0.07f, 0.85f}, {0, 0, 0, 0}, 8, false},
    {"fill", {0.95f, 0.62f, 0.20f, 1}, {0, 0, 0, 0}, 6, false},
    {"glow", {0.93f, 0.52f, 0.16f, 0.18f}, {0, 0, 0, 0}, 48, false},
}};

}  // namespace

std::span<const SkinStyle> skinStyles() { return kStyles; }

// Null means an unknown name; the picture catalog uses that to refuse an entry.
const SkinStyle* findSkinStyle(std::string_view name) {
    for (const SkinStyle& s : kStyles)
        if (name == s.name) return &s;
    return nullptr;
}

Color iconColor(std::string_view icon) {
    if (icon == "coins" || icon == "star") return {1.0f, 0.80f, 0.20f, 1};
    if (icon == "energy") return {0.98f, 0.62f, 0.18f, 1};
    if (icon == "star-empty") return {0.55f, 0.58f, 0.60f, 1};
    return {1, 1, 1, 1};
}

}  // namespace engine::ui
