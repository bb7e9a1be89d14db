#pragma once
// Screenshots tiled into one labelled picture, so a person can look over every mission or
// every screen at a glance: thumbnails in rows under a title, each with its caption below.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/bitmap.hpp"

namespace sheet {

using engine::render::Bitmap;

struct Tile {
    std::string label;
    Bitmap picture;
};

struct Style {
    int columns = 5;
    int thumbWidth = 256;  // a cell's width; its height follows the first picture's shape
    std::string title;
};

// Where things go on the sheet, in its pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Layout {
    int width = 0, height = 0;
    Box title;
    std::vector<Box> thumbs;  // each picture fitted into its cell, shape kept, centred
    std::vector<Box> labels;  // the caption band under each cell
};

// Bad input (no tiles, no columns, an empty picture): std::invalid_argument naming it.
Layout layoutOf(const std::vector<Tile>& tiles, const Style& style);
Bitmap contactSheet(const std::vector<Tile>& tiles, const Style& style);

// Area-averaged: every source pixel counts towards the thumbnail, so thin lines and text
// stay visible as shades instead of vanishing between samples.
Bitmap downscale(const Bitmap& source, int width, int height);

// Text in DejaVu Sans (fonts-dejavu-core) at `px` pixels, wrapped to the box's width when
// wider, clipped to the box and centred in it; false when the font cannot be opened.
bool drawText(Bitmap& into, const Box& box, const std::string& text, int px, std::uint8_t grey);

}  // namespace sheet
