/*
 * Turns text alignments and font faces into the names scene files use and back, with one table per
 * enum serving both directions.
 */
#include "engine/ui/ui_types.hpp"

#include <array>

namespace engine::ui {

namespace {
// Indexed by the enum's value, so the entries must keep TextAlign's order: MiddleCenter is 4 and
// reads "middleCenter".
constexpr std::array<const char*, 9> kAlignNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                    "middleLeft", "middleCenter", "middleRight",
                                                    "lowerLeft",  "lowerCenter",  "lowerRight"};
constexpr std::array<const char*, 4> kFaceNames = {"text", "display", "icon", "auto"};
}  // namespace

const char* fontFaceName(FontFace f) { return kFaceNames[static_cast<std::size_t>(f)]; }

// The match is exact, case included; on an unknown name `out` is left as it was.
bool parseFontFace(std::string_view name, FontFace& out) {
    for (std::size_t i = 0; i < kFaceNames.size(); ++i)
        if (name == kFaceNames[i]) {
            out = static_cast<FontFace>(i);
            return true;
        }
    return false;
}

const char* textAlignName(TextAlign a) { return kAlignNames[static_cast<std::size_t>(a)]; }

bool parseTextAlign(std::string_view name, TextAlign& out) {
    for (std::size_t i = 0; i < kAlignNames.size(); ++i)
        if (name == kAlignNames[i]) {
            out = static_cast<TextAlign>(i);
            return true;
        }
    return false;
}

}  // namespace engine::ui
