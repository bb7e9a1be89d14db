/*
 * Moves pictures between memory and PNG files through stb, and paints textures from formulas.
 * builtinTexture() matches a name to a formula and hands it to paint(), which samples it once per
 * pixel and stores the result through Bitmap::set(). The formulas see only u and v between 0 and
 * 1, and rough surfaces take their grain from noise(), whose fixed seeds give the same picture on
 * each run.
 */
#include "engine/render/bitmap.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace engine::render {

// Needs 0 <= x < width and 0 <= y < height. At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) *
// 4 = 36.
std::array<std::uint8_t, 4> Bitmap::pixel(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Bitmap::set(int x, int y, std::array<std::uint8_t, 4> c) {
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    std::copy(c.begin(), c.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

void writePng(const std::filesystem::path& file, const Bitmap& b, bool bottomUp) {
    if (b.empty()) throw RenderError("cannot write an empty picture to " + file.string());
    // stb keeps this flag globally, so each call sets it; otherwise one bottom-up write would turn
    // the next picture over.
    stbi_flip_vertically_on_write(bottomUp ? 1 : 0);
    if (!stbi_write_png(file.string().c_str(), b.width, b.height, 4, b.rgba.data(), b.width * 4))
        throw RenderError("cannot write the PNG file " + file.string());
}

Bitmap readPng(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb expand grey or RGB files, so the data fills w * h * 4 bytes
    // whatever n reports.
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) throw RenderError("cannot read the picture " + file.string() + ": " + stbi_failure_reason());
    Bitmap b(w, h);
    std::copy(data, data + b.rgba.size(), b.rgba.begin());
    stbi_image_free(data);
    return b;
}

namespace {

// Rounds to nearest: 0.5 gives 128, and 1 gives 255.5, which the cast cuts to 255.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Smooth value noise on a wrapping lattice, so tiled textures have no seams.
float latticeValue(int x, int y, int period, std::uint32_t seed) {
    // % keeps the sign of x, hence the added period: with period 8, -1 becomes 7 and 8 becomes 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Blends the four lattice values around the point. The curve s is flat at 0 and 1, so neighbouring
// cells meet without a crease. A tile is seamless when the period equals the number of cells
// across it.
float noise(float x, float y, int period, std::uint32_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = latticeValue(xi, yi, period, seed), b = latticeValue(xi + 1, yi, period, seed);
    float c = latticeValue(xi, yi + 1, period, seed), d = latticeValue(xi + 1, yi + 1, period, seed);
    return std::lerp(std::lerp(a, b, s(fx)), std::lerp(c, d, s(fx)), s(fy));
}

using Shader = std::function<std::array<float, 3>(float u, float v)>;

Bitmap paint(int size, const Shader& f) {
    Bitmap b(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples pixel centres: size 4 gives 0.125, 0.375, 0.625 and 0.875, so u and v never
            // reach 0 or 1.
            auto c = f((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                       (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            b.set(x, y, {byte(c[0]), byte(c[1]), byte(c[2]), 255});
        }
    return b;
}

Bitmap caustics(int frame) {
    constexpr float kTau = 2 * std::numbers::pi_v<float>;
    // Eight frames make a full turn, so frame 7 leads back into frame 0.
    float phase = static_cast<float>(frame) / 8.0f * kTau;
    return paint(128, [phase, kTau](float u, float v) {
        // Crossing sine ridges drifting with the phase read as light bent by waves.
        float a = std::sin((u * 3 + v) * kTau + phase) + std::sin((v * 3 - u) * kTau - phase);
        float b = std::sin((u + v * 2) * kTau * 2 + phase * 2);
        // Brightest where the waves cancel; the fourth power thins the light to narrow lines, as
        // 0.5 drops to 0.0625.
        float l = std::pow(std::clamp(1 - std::fabs(a + 0.5f * b) * 0.5f, 0.0f, 1.0f), 4.0f);
        return std::array<float, 3>{0.35f + 0.65f * l, 0.5f + 0.5f * l, 0.6f + 0.4f * l};
    });
}

}  // namespace

// Keep in step with the names builtinTexture() accepts.
std::vector<std::string> builtinTextureNames() {
    std::vector<std::string> names = {"white", "checker", "grid", "concrete", "brick", "crate", "hazard", "torch"};
    for (int i = 0; i < 8; ++i) names.push_back("caustics" + std::to_string(i));
    return names;
}

std::optional<Bitmap> builtinTexture(std::string_view name) {
    if (name == "white") return paint(4, [](float, float) { return std::array<float, 3>{1, 1, 1}; });
    if (name == "checker")
        return paint(64, [](float u, float v) {
            bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
            float g = odd ? 0.55f : 0.85f;
            return std::array<float, 3>{g, g, g};
        });
    if (name == "grid")
        return paint(64, [](float u, float v) {
            // Distance in pixels to the nearest edge. Centres lie at 0.5, 1.5 and so on, so the
            // test below darkens one pixel per side, and two tiles side by side show a two-pixel
            // line.
            float e = std::min({u * 64, (1 - u) * 64, v * 64, (1 - v) * 64});
            float g = e < 1.5f ? 0.45f : 0.9f;
            return std::array<float, 3>{g, g, g};
        });
    if (name == "concrete")
        return paint(128, [](float u, float v) {
            // The weights add up to 1, so n stays within 0..1 and g within 0.7..1.
            float n = 0.55f * noise(u * 8, v * 8, 8, 1) + 0.3f * noise(u * 32, v * 32, 32, 2) +
                      0.15f * noise(u * 64, v * 64, 64, 3);
            float g = 0.7f + 0.3f * n;
            return std::array<float, 3>{g, g, g * 0.98f};
        });
    if (name == "brick")
        return paint(128, [](float u, float v) {
            float rows = v * 8, row = std::floor(rows);
            // Odd rows shift by half a brick. Eight rows is an even number, so the bond continues
            // into the next tile.
            float cols = u * 4 + (static_cast<int>(row) % 2 ? 0.5f : 0.0f);
            bool mortar = rows - row < 0.1f || cols - std::floor(cols) < 0.05f;
            float n = 0.8f + 0.2f * noise(u * 32, v * 32, 32, 4);
            if (mortar) return std::array<float, 3>{0.82f, 0.8f, 0.76f};
            return std::array<float, 3>{0.72f * n, 0.36f * n, 0.28f * n};
        });
    if (name == "crate")
        return paint(128, [](float u, float v) {
            float e = std::min({u, 1 - u, v, 1 - v});
            bool frame = e < 0.09f || std::fabs(u - v) < 0.06f;
            // Few cells along u and many along v stretch the noise into streaks like wood grain.
            float grain = 0.85f + 0.15f * noise(u * 4, v * 48, 48, 5);
            float k = frame ? 0.75f : 1.0f;
            return std::array<float, 3>{0.78f * grain * k, 0.6f * grain * k, 0.38f * grain * k};
        });
    if (name == "hazard")
        return paint(64, [](float u, float v) {
            // One tile further adds 4 to the stripe number, which keeps it even or odd, so the
            // stripes run on across tiles.
            bool yellow = static_cast<int>(std::floor((u + v) * 4)) % 2 == 0;
            return yellow ? std::array<float, 3>{0.95f, 0.8f, 0.1f} : std::array<float, 3>{0.08f, 0.08f, 0.08f};
        });
    if (name == "torch")
        return paint(128, [](float u, float v) {
            float r = std::hypot(u - 0.5f, v - 0.5f) * 2;  // 0 centre, 1 at the edge
            // Full light up to r = 0.55, none from 0.95, so the beam is black before it reaches
            // the edge.
            float l = std::clamp(1 - (r - 0.55f) / 0.4f, 0.0f, 1.0f);
            l = l * l * (3 - 2 * l);
            return std::array<float, 3>{l, l * 0.96f, l * 0.85f};
        });
    // The size test comes before name[8] is read and also turns down longer names such as
    // "caustics12".
    if (name.starts_with("caustics") && name.size() == 9 && name[8] >= '0' && name[8] <= '7')
        return caustics(name[8] - '0');
    return std::nullopt;
}

}  // namespace engine::render

namespace engine::render {

Bitmap roundedSquare(int side, float ring) {
    Bitmap b(side, side);
    const float r = static_cast<float>(side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance from the edge of the disc through the pixel's centre.
            float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            float inside = r - std::sqrt(dx * dx + dy * dy);
            // The edge fades over one pixel: a centre exactly on the circle gets 0.5, half a pixel
            // further in gets 1.
            float a = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            // Fades out again past the ring's depth: with ring 2, a pixel 1 inside keeps its
            // alpha, 2 inside halves it and 3 inside drops to 0.
            if (ring > 0) a *= std::clamp(ring - inside + 0.5f, 0.0f, 1.0f);
            b.set(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
        }
    return b;
}

}  // namespace engine::render
