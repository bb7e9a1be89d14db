#pragma once
// The 2D layer drawn over the scene each frame: flat and textured rectangles and text, in
// screen pixels from the top-left corner. The UI and the immediate-mode GUI draw through
// it; nothing here is GL-specific, so callers stay free of GL headers.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::render {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

using ui::TexturePart;

struct TextStyle {
    int size = 16;  // pixels
    Color color{1, 1, 1, 1};
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
    bool wrap = true;  // break lines at the rectangle's width
    ui::FontFace face = ui::FontFace::Text;
};

class Overlay {
public:
    virtual ~Overlay() = default;
    virtual float screenWidth() const = 0;
    virtual float screenHeight() const = 0;

    virtual void fill(ScreenRect r, Color color) = 0;
    // A named texture (as meshes use) tinted by color; `fill` (0..1) draws only that share
    // of it from the left, as progress bars do. Returns false when the texture is unknown.
    virtual bool image(ScreenRect r, std::string_view texture, Color color, float fill = 1) = 0;
    // The same for a PNG file (the UI's pictures), showing `part` of it; false when it cannot
    // be read (logged once).
    virtual bool picture(ScreenRect r, const std::filesystem::path& file, Color color, float fill = 1,
                         TexturePart part = {}) = 0;
    // A rounded panel radius pixels round at the corners (9-slice: the corners keep their
    // shape at any size), filled with `fill` and outlined by a thin `edge`.
    virtual void panel(ScreenRect r, Color fill, Color edge, float radius) = 0;
    // Text in the style's face (DejaVu Sans when that face is missing); returns false when
    // no font could be loaded.
    virtual bool text(ScreenRect r, std::string_view text, const TextStyle& style) = 0;
};

}  // namespace engine::render
