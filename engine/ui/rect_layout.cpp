/*
 * Works out UI rectangles by walking from an object up to its root canvas and applying each
 * RectLayout on the way back down. All of that happens in canvas units; screenRectOf multiplies
 * the result by the canvas scale to get pixels. Without a UiSystem among the world's services, the
 * whole screen is the area and kDefaultScreenSize the current size.
 */
#include "engine/ui/rect_layout.hpp"

#include "engine/ui/canvas.hpp"
#include "engine/ui/codecs.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(RectLayout)
void RectLayout::describe(TypeBuilder<RectLayout>& t) {
    t.field("anchorMin", &RectLayout::anchorMin)
        .field("anchorMax", &RectLayout::anchorMax)
        .field("pivot", &RectLayout::pivot)
        .field("anchoredPosition", &RectLayout::anchoredPosition)
        .field("sizeDelta", &RectLayout::sizeDelta);
}

Rect RectLayout::within(const Rect& p) const {
    auto axis = [](float start, float length, float aMin, float aMax, float piv, float pos, float delta,
                   float& outStart, float& outLength) {
        // For a parent from 0 to 200, both anchors and the pivot at 0.5, position 10 and delta
        // 100: lo and hi are 100, the length is 100, the pivot lands at 110 and the start at 60.
        float lo = start + aMin * length;
        float hi = start + aMax * length;
        outLength = hi - lo + delta;
        float pivotAt = lo + (hi - lo) * piv + pos;
        outStart = pivotAt - piv * outLength;
    };
    Rect r;
    axis(p.x, p.width, anchorMin.x, anchorMax.x, pivot.x, anchoredPosition.x, sizeDelta.x, r.x, r.width);
    axis(p.y, p.height, anchorMin.y, anchorMax.y, pivot.y, anchoredPosition.y, sizeDelta.y, r.y, r.height);
    return r;
}

Rect RectLayout::rect(Vec2 screenSize) const { return layoutRect(object(), screenSize); }
Rect RectLayout::rect() const { return rect(currentScreenSize(world())); }
Rect RectLayout::screenRect(Vec2 screenSize) const { return screenRectOf(object(), screenSize); }

namespace {

// The screen pixels root canvases fill (UiSystem::layoutArea).
Rect rootArea(const SceneObject& o, Vec2 screen) {
    if (auto* ui = o.world().services().find<UiSystem>()) return ui->layoutArea(screen);
    return {0, 0, screen.x, screen.y};
}

}  // namespace

float canvasScaleOf(const SceneObject& object, Vec2 screenSize) {
    Canvas* root = rootCanvas(object);
    if (!root) return 1.0f;
    Rect area = rootArea(object, screenSize);
    return root->scaleFor({area.width, area.height}, screenSize);
}

namespace {

Rect rectIn(const SceneObject& o, float scale, Vec2 screen) {
    auto* canvas = o.get<Canvas>();
    // The walk ends at the root canvas, whose own RectLayout is not consulted.
    if (canvas && rootCanvas(o) == canvas) return rootArea(o, screen).scaled(1 / scale);
    // The scale is passed down unchanged, so every level works in the same units. A topmost object
    // outside any canvas takes the whole screen as its parent.
    Rect parent = o.parent() ? rectIn(*o.parent(), scale, screen) : Rect{0, 0, screen.x / scale, screen.y / scale};
    auto* layout = o.get<RectLayout>();
    return layout ? layout->within(parent) : parent;
}

}  // namespace

Rect layoutRect(const SceneObject& object, Vec2 screenSize) {
    return rectIn(object, canvasScaleOf(object, screenSize), screenSize);
}

Rect screenRectOf(const SceneObject& object, Vec2 screenSize) {
    return layoutRect(object, screenSize).scaled(canvasScaleOf(object, screenSize));
}

Vec2 currentScreenSize(World& world) {
    if (auto* ui = world.services().find<UiSystem>()) return ui->screenSize();
    return kDefaultScreenSize;
}

}  // namespace engine::ui
