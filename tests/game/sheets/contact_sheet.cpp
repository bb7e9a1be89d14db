/*
 * Tiles pictures into one captioned sheet in two passes: the geometry is worked out first, then
 * pixels are painted into it. The layout's thumbnail and label boxes share the tiles' indices, and
 * this ties each picture to its place and caption. Painting goes from back to front (background,
 * title, then cell, thumbnail and caption for each tile), because text is blended over whatever is
 * already there. Bad input throws before a sheet is allocated, while text drawing reports failure
 * by its return value.
 */
#include "tests/game/sheets/contact_sheet.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/render/text_cache.hpp"

namespace sheet {

namespace {

constexpr int kMargin = 8;
constexpr int kLabelHeight = 36;  // two lines of the largest caption
constexpr int kTitleHeight = 40;
constexpr std::uint8_t kBackground[3] = {28, 30, 34};
constexpr std::uint8_t kCell[3] = {12, 12, 14};

// Clips the box to the bitmap first, so a box partly or wholly outside it is cut down or paints
// nothing.
void fill(Bitmap& b, const Box& r, const std::uint8_t (&c)[3]) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, b.height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, b.width); ++x) b.set(x, y, {c[0], c[1], c[2], 255});
}

}  // namespace

Layout layoutOf(const std::vector<Tile>& tiles, const Style& style) {
    // These checks come before the arithmetic because it divides by the column count and by
    // picture sizes.
    if (tiles.empty()) throw std::invalid_argument("a contact sheet needs at least one picture");
    if (style.columns < 1) throw std::invalid_argument("a contact sheet needs at least one column");
    if (style.thumbWidth < 16) throw std::invalid_argument("a contact sheet's cells must be at least 16 pixels wide");
    for (const Tile& t : tiles)
        if (t.picture.empty()) throw std::invalid_argument("the picture '" + t.label + "' is empty");
    const Bitmap& first = tiles.front().picture;
    const int cellW = style.thumbWidth;
    // The first picture sets the cell height for the whole sheet: 160x90 at a width of 160 gives
    // 90. At least 1, so a very flat first picture still leaves a row to draw in.
    const int cellH = std::max(1, static_cast<int>(std::lround(double(cellW) * first.height / first.width)));
    // Fewer pictures than columns narrow the sheet, so no empty columns are left at the right.
    const int columns = std::min<int>(style.columns, static_cast<int>(tiles.size()));
    // Rounds up, so a part-filled last row counts: 5 pictures in 4 columns give (5 + 3) / 4 = 2
    // rows.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    const int top = style.title.empty() ? 0 : kTitleHeight;
    Layout l;
    // One margin before the first column and one after each: 3 columns of 256 give 8 + 3 * 264 =
    // 800.
    l.width = kMargin + columns * (cellW + kMargin);
    l.height = top + kMargin + rows * (cellH + kLabelHeight + kMargin);
    l.title = {0, 0, l.width, top};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const int cx = kMargin + col * (cellW + kMargin), cy = top + kMargin + row * (cellH + kLabelHeight + kMargin);
        const Bitmap& p = tiles[i].picture;
        // Fitted: a wider picture than the first fills the width, a taller one the height.
        const double s = std::min(double(cellW) / p.width, double(cellH) / p.height);
        // With 160x90 cells, a 90x180 picture scales by 0.5 to 45x90 and is inset by 57 at the
        // left. The lower bound of 1 matters for extreme shapes, since downscale throws on a zero
        // size.
        const int w = std::max(1, static_cast<int>(std::lround(p.width * s)));
        const int h = std::max(1, static_cast<int>(std::lround(p.height * s)));
        l.thumbs.push_back({cx + (cellW - w) / 2, cy + (cellH - h) / 2, w, h});
        l.labels.push_back({cx, cy + cellH, cellW, kLabelHeight});
    }
    return l;
}

Bitmap downscale(const Bitmap& src, int width, int height) {
    if (src.empty() || width < 1 || height < 1) throw std::invalid_argument("downscale: an empty picture or size");
    Bitmap out(width, height);
    // Source pixels per output pixel, often fractional: 9 across shrunk to 2 gives 4.5, so source
    // column 4 counts half towards each output pixel. Below 1 the picture is enlarged by the same
    // sums.
    const double sx = double(src.width) / width, sy = double(src.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // The cap at the source height, like the one on width below, guards against y1
            // rounding to just above the edge, where ceil would step past the last row.
            for (int v = static_cast<int>(y0); v < std::min(static_cast<int>(std::ceil(y1)), src.height); ++v) {
                const double wy = std::min(y1, v + 1.0) - std::max(y0, double(v));
                for (int u = static_cast<int>(x0); u < std::min(static_cast<int>(std::ceil(x1)), src.width); ++u) {
                    const double w = wy * (std::min(x1, u + 1.0) - std::max(x0, double(u)));
                    if (w <= 0) continue;
                    auto p = src.pixel(u, v);
                    for (int k = 0; k < 4; ++k) sum[k] += w * p[k];
                    area += w;
                }
            }
            std::array<std::uint8_t, 4> c{};
            for (int k = 0; k < 4; ++k) c[k] = static_cast<std::uint8_t>(std::lround(area > 0 ? sum[k] / area : 0));
            out.set(x, y, c);
        }
    }
    return out;
}

bool drawText(Bitmap& into, const Box& box, const std::string& text, int px, std::uint8_t grey) {
    if (text.empty()) return true;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    TTF_Font* font = TTF_OpenFont(engine::render::FontFiles{}.text.c_str(), px);
    if (!font) return false;
    // A caption wider than its cell goes onto a second line rather than losing its end.
    int width = 0;
    TTF_SizeUTF8(font, text.c_str(), &width, nullptr);
    SDL_Surface* s = nullptr;
    if (width <= box.w) {
        s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    } else {
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
        s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                           static_cast<std::uint32_t>(box.w));
    }
    TTF_CloseFont(font);
    if (!s) return false;
    // RGBA32 fixes the byte order as R, G, B, A on either endianness, so the alpha read below is
    // at offset 3.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    // Centred; a word longer than its cell keeps its start, as that is what names it.
    const int ox = box.x + std::max(0, (box.w - rgba->w) / 2), oy = box.y + (box.h - rgba->h) / 2;
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
            const int tx = ox + x, ty = oy + y;
            // Needed because text taller than the box gets a negative offset from centring and
            // would start above it.
            if (tx < box.x || ty < box.y || tx >= box.x + box.w || ty >= box.y + box.h) continue;
            if (tx < 0 || ty < 0 || tx >= into.width || ty >= into.height) continue;
            const int a = pixels[y * rgba->pitch + x * 4 + 3];
            auto under = into.pixel(tx, ty);
            std::array<std::uint8_t, 4> c{};
            // The glyph's alpha weighs the text grey against the pixel below: grey 210 at alpha
            // 128 over 28 gives 119.
            for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>((grey * a + under[k] * (255 - a)) / 255);
            c[3] = 255;
            into.set(tx, ty, c);
        }
    SDL_FreeSurface(rgba);
    return true;
}

Bitmap contactSheet(const std::vector<Tile>& tiles, const Style& style) {
    const Layout l = layoutOf(tiles, style);
    Bitmap out(l.width, l.height);
    fill(out, {0, 0, l.width, l.height}, kBackground);
    bool text = drawText(out, l.title, style.title, 22, 235);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Box& t = l.thumbs[i];
        const Box& lab = l.labels[i];
        // Spans the cell's width but only the thumbnail's height, so a narrow picture gets dark
        // bars at its sides.
        fill(out, {lab.x, t.y, lab.w, t.h}, kCell);
        const Bitmap thumb = downscale(tiles[i].picture, t.w, t.h);
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                auto p = thumb.pixel(x, y);
                p[3] = 255;  // screenshots carry no meaningful alpha
                out.set(t.x + x, t.y + y, p);
            }
        // Smaller cells, smaller captions, so more of each fits its cell.
        const int px = std::clamp(style.thumbWidth / 16, 10, 14);
        // The call stands before the &&, so one failed caption doesn't stop later ones from being
        // drawn, and the failure is still remembered.
        text = drawText(out, lab, tiles[i].label, px, 210) && text;
    }
    if (!text) throw std::runtime_error("contact sheet: cannot open " + engine::render::FontFiles{}.text.string());
    return out;
}

}  // namespace sheet
