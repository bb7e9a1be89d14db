// The contact sheet's tiling: where each picture lands, how it is shrunk, its caption, and
// the input it refuses.

#include "tests/game/sheets/contact_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using sheet::Bitmap;

Bitmap solid(int w, int h, std::array<std::uint8_t, 4> c) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set(x, y, c);
    return b;
}

std::array<std::uint8_t, 4> colourOf(int i) {
    return {static_cast<std::uint8_t>(40 + 50 * (i % 5)), static_cast<std::uint8_t>(200 - 30 * (i % 7)),
            static_cast<std::uint8_t>(20 * i), 255};
}

// Pictures of one colour each land in their own cells, in order, row by row, shape kept;
// the sheet is as large as its rows and columns need.
TEST(ContactSheet, EachPictureLandsInItsCellInOrder) {
    struct Case {
        int pictures, columns, rows;
    };
    for (Case c : {Case{1, 4, 1}, Case{4, 4, 1}, Case{5, 4, 2}, Case{41, 6, 7}, Case{3, 1, 3}}) {
        SCOPED_TRACE(std::to_string(c.pictures) + " pictures in " + std::to_string(c.columns) + " columns");
        std::vector<sheet::Tile> tiles;
        for (int i = 0; i < c.pictures; ++i) tiles.push_back({"", solid(64, 36, colourOf(i))});
        const sheet::Style style{.columns = c.columns, .thumbWidth = 32, .title = ""};
        const sheet::Layout l = sheet::layoutOf(tiles, style);
        const Bitmap b = sheet::contactSheet(tiles, style);
        ASSERT_EQ(b.width, l.width);
        ASSERT_EQ(b.height, l.height);
        ASSERT_EQ(l.thumbs.size(), tiles.size());
        int rows = 0, lastY = -1;
        for (int i = 0; i < c.pictures; ++i) {
            const sheet::Box& t = l.thumbs[i];
            EXPECT_EQ(t.w, 32);
            EXPECT_EQ(t.h, 18);
            if (t.y != lastY) ++rows, lastY = t.y;
            for (auto [x, y] : {std::pair{t.x, t.y}, {t.x + t.w - 1, t.y + t.h - 1}, {t.x + t.w / 2, t.y + t.h / 2}})
                EXPECT_EQ(b.pixel(x, y), colourOf(i)) << "picture " << i << " at " << x << "," << y;
            EXPECT_LE(t.x + t.w, b.width);
            EXPECT_LE(l.labels[i].y + l.labels[i].h, b.height);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// A picture of another shape than the first fits its cell without being stretched.
TEST(ContactSheet, APictureOfAnotherShapeFitsItsCell) {
    const std::vector<sheet::Tile> tiles{{"wide", solid(160, 90, colourOf(1))},
                                         {"tall", solid(90, 180, colourOf(2))},
                                         {"wider", solid(300, 50, colourOf(3))}};
    const sheet::Layout l = sheet::layoutOf(tiles, {.columns = 3, .thumbWidth = 160, .title = ""});
    EXPECT_EQ(l.thumbs[0].w, 160);
    EXPECT_EQ(l.thumbs[0].h, 90);
    EXPECT_EQ(l.thumbs[1].h, 90);  // as tall as the cell, half as wide
    EXPECT_EQ(l.thumbs[1].w, 45);
    EXPECT_EQ(l.thumbs[2].w, 160);
    EXPECT_NEAR(l.thumbs[2].h, 27, 1);
    // Centred in the cell, which starts where the label band does.
    EXPECT_EQ(l.thumbs[1].x - l.labels[1].x, (160 - 45) / 2);
}

// Shrinking averages what each thumbnail pixel covers: a fine checker turns grey and two
// halves stay two halves.
TEST(ContactSheet, ShrinkingAveragesTheCoveredPixels) {
    Bitmap checker(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            checker.set(x, y, {v, v, v, 255});
        }
    const Bitmap grey = sheet::downscale(checker, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(grey.pixel(x, y)[0], 128, 1) << x << "," << y;

    Bitmap halves = solid(9, 3, {255, 0, 0, 255});
    for (int y = 0; y < 3; ++y)
        for (int x = 6; x < 9; ++x) halves.set(x, y, {0, 0, 255, 255});
    const Bitmap small = sheet::downscale(halves, 3, 1);  // 3 source pixels a thumbnail pixel
    EXPECT_EQ(small.pixel(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(small.pixel(2, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    // A size that does not divide: a pixel straddling both halves mixes them.
    const Bitmap odd = sheet::downscale(halves, 2, 1);
    EXPECT_GT(odd.pixel(1, 0)[0], 0);
    EXPECT_GT(odd.pixel(1, 0)[2], 0);
}

int brightIn(const Bitmap& b, const sheet::Box& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += b.pixel(x, y)[0] > 150;
    return n;
}

// A caption is drawn in its band under its own picture; an empty one leaves the band plain,
// and the title has its band above the rows.
TEST(ContactSheet, CaptionsAndTitleAreDrawnInTheirBands) {
    const std::vector<sheet::Tile> tiles{{"Mission 1", solid(64, 36, {0, 0, 0, 255})},
                                         {"", solid(64, 36, {0, 0, 0, 255})}};
    const sheet::Style style{.columns = 2, .thumbWidth = 120, .title = "Missions"};
    const sheet::Layout l = sheet::layoutOf(tiles, style);
    const Bitmap b = sheet::contactSheet(tiles, style);
    EXPECT_GT(brightIn(b, l.labels[0]), 20);
    EXPECT_EQ(brightIn(b, l.labels[1]), 0);
    EXPECT_GT(l.title.h, 0);
    EXPECT_GT(brightIn(b, l.title), 20);
    EXPECT_LE(l.title.y + l.title.h, l.thumbs[0].y);
    EXPECT_EQ(sheet::layoutOf(tiles, {.columns = 2, .thumbWidth = 120, .title = ""}).title.h, 0);
}

// A caption wider than its cell takes a second line instead of losing its end: its text
// reaches further down the band than a caption that fits on one.
TEST(ContactSheet, ALongCaptionWrapsOntoASecondLine) {
    const std::vector<sheet::Tile> tiles{{"26. Game Play: Upgrade Weapon Panel", solid(64, 36, {0, 0, 0, 255})},
                                         {"20. Game Play", solid(64, 36, {0, 0, 0, 255})}};
    const sheet::Style style{.columns = 2, .thumbWidth = 140, .title = ""};
    const sheet::Layout l = sheet::layoutOf(tiles, style);
    const Bitmap b = sheet::contactSheet(tiles, style);
    auto rows = [&](const sheet::Box& band) {
        int top = band.y + band.h, bottom = band.y - 1;
        for (int y = band.y; y < band.y + band.h; ++y)
            if (brightIn(b, {band.x, y, band.w, 1}) > 0) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    const int shortText = rows(l.labels[1]);
    ASSERT_GT(shortText, 4);
    EXPECT_GT(rows(l.labels[0]), shortText * 3 / 2);
}

TEST(ContactSheet, RefusesWhatItCannotTile) {
    struct Case {
        const char* what;
        std::vector<sheet::Tile> tiles;
        sheet::Style style;
        const char* message;
    };
    const std::vector<Case> cases{
        {"no pictures", {}, {}, "at least one picture"},
        {"no columns", {{"a", solid(4, 4, {})}}, {.columns = 0, .thumbWidth = 256, .title = ""}, "at least one column"},
        {"tiny cells", {{"a", solid(4, 4, {})}}, {.columns = 2, .thumbWidth = 3, .title = ""}, "16 pixels"},
        {"an empty picture", {{"a", solid(4, 4, {})}, {"broken.png", Bitmap{}}}, {}, "'broken.png' is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            sheet::contactSheet(c.tiles, c.style);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
