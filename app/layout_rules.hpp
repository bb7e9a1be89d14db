#pragma once
// Geometry the layout check judges a screen by, kept apart from the command so it can be
// tried on made-up boxes.

#include "engine/ui/ui_types.hpp"

namespace app {

// Where a text of WIDTH x HEIGHT pixels lies in a label's box, placed by its alignment as
// the renderer places it; a text larger than its box spills out evenly about its anchor.
engine::ui::Rect textBoxIn(const engine::ui::Rect& box, float width, float height, engine::ui::TextAlign align);

// Whether two rectangles share more than MARGIN pixels each way; touching edges do not.
bool overlaps(const engine::ui::Rect& a, const engine::ui::Rect& b, float margin = 0.5f);

}  // namespace app
