/*
 * Places a text inside its label's box and tests two rectangles for overlap.
 */
#include "app/layout_rules.hpp"

namespace app {

engine::ui::Rect textBoxIn(const engine::ui::Rect& box, float width, float height, engine::ui::TextAlign align) {
    // The enum's values must run row by row: 5 gives column 2 and row 1, right and middle.
    const int i = static_cast<int>(align);
    const int column = i % 3, row = i / 3;  // left, centre, right; upper, middle, lower
    const float x = column == 0 ? box.x : column == 1 ? box.x + (box.width - width) / 2 : box.right() - width;
    const float y = row == 0 ? box.y : row == 1 ? box.y + (box.height - height) / 2 : box.bottom() - height;
    return {x, y, width, height};
}

bool overlaps(const engine::ui::Rect& a, const engine::ui::Rect& b, float margin) {
    // With b.right() at 10 and a margin of 0.5, a.x = 9.6 gives 10.1 and so no overlap.
    return a.x + margin < b.right() && b.x + margin < a.right() && a.y + margin < b.bottom() &&
           b.y + margin < a.bottom();
}

}  // namespace app
