#pragma once
// RGBA pictures in memory, PNG in and out, and the textures the game draws by code.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// Anything the renderer cannot do (no context, a file it cannot write ...).
struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel

    Bitmap() = default;
    Bitmap(int w, int h)
        : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
    bool empty() const { return width == 0 || height == 0; }
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
    void set(int x, int y, std::array<std::uint8_t, 4> c);
};

// Throws RenderError naming the file. `bottomUp`: the rows are stored bottom row first, as
// glReadPixels gives them.
void writePng(const std::filesystem::path& file, const Bitmap& bitmap, bool bottomUp = false);
Bitmap readPng(const std::filesystem::path& file);

// Textures drawn by code, by name: "white", "checker", "grid", "concrete", "brick",
// "crate", "hazard" (yellow and black stripes), "torch" (a round beam fading to black, for
// a light's cookie) and "caustics0" .. "caustics7" (frames of light under water).
std::optional<Bitmap> builtinTexture(std::string_view name);
std::vector<std::string> builtinTextureNames();

// A white disc-cornered square of `side` pixels whose corners round by half the side
// (antialiased alpha); with `ring` > 0 only an outline that many pixels thick. The UI's
// panels stretch it by nine slices.
Bitmap roundedSquare(int side, float ring);

}  // namespace engine::render
