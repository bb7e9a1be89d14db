// Where the layout check takes a label's text to be, and when two of them collide.
#include <gtest/gtest.h>

#include "app/layout_rules.hpp"

namespace {

using app::overlaps;
using app::textBoxIn;
using engine::ui::Rect;
using engine::ui::TextAlign;

// A 40 x 20 text in a 100 x 60 box at (10, 20), at every alignment.
TEST(TextBox, LiesWhereItsAlignmentPutsIt) {
    const Rect box{10, 20, 100, 60};
    struct Case {
        TextAlign align;
        float x, y;
    } cases[] = {
        {TextAlign::UpperLeft, 10, 20},  {TextAlign::UpperCenter, 40, 20},  {TextAlign::UpperRight, 70, 20},
        {TextAlign::MiddleLeft, 10, 40}, {TextAlign::MiddleCenter, 40, 40}, {TextAlign::MiddleRight, 70, 40},
        {TextAlign::LowerLeft, 10, 60},  {TextAlign::LowerCenter, 40, 60},  {TextAlign::LowerRight, 70, 60},
    };
    for (const Case& c : cases) {
        const Rect t = textBoxIn(box, 40, 20, c.align);
        EXPECT_EQ(t, (Rect{c.x, c.y, 40, 20})) << engine::ui::textAlignName(c.align);
    }
}

// A text wider and taller than its box spills out about its anchor, where a neighbour's
// text can be hit.
TEST(TextBox, TooLargeATextSpillsPastItsBox) {
    const Rect box{100, 100, 50, 20};
    EXPECT_EQ(textBoxIn(box, 90, 40, TextAlign::MiddleCenter), (Rect{80, 90, 90, 40}));
    EXPECT_EQ(textBoxIn(box, 90, 40, TextAlign::LowerRight), (Rect{60, 80, 90, 40}));
    EXPECT_EQ(textBoxIn(box, 90, 40, TextAlign::UpperLeft), (Rect{100, 100, 90, 40}));
}

TEST(Overlap, SharedAreaCountsTouchingEdgesDoNot) {
    const Rect a{0, 0, 100, 40};
    struct Case {
        Rect b;
        bool overlap;
        const char* what;
    } cases[] = {
        {{100, 0, 50, 40}, false, "side by side"},
        {{0, 40, 100, 40}, false, "one under the other"},
        {{99.8f, 0, 50, 40}, false, "within half a pixel"},
        {{98, 10, 50, 10}, true, "two pixels into the right edge"},
        {{20, 38, 10, 40}, true, "two pixels into the bottom edge"},
        {{30, 10, 10, 10}, true, "wholly inside"},
        {{-10, -10, 200, 100}, true, "wholly around"},
        {{200, 200, 10, 10}, false, "far away"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(a, c.b), c.overlap) << c.what;
        EXPECT_EQ(overlaps(c.b, a), c.overlap) << c.what << ", the other way round";
    }
}

}  // namespace
