#pragma once
// A canvas is the root of a piece of UI: everything below it is laid out in its area and
// drawn (and hit by taps) in one go. Canvases draw in sortingOrder, higher on top; equal
// orders keep hierarchy order, later on top. The canvas's scaler turns screen pixels into
// canvas units, so a layout written for the reference resolution fits any phone.
//
// Scene fields: sortingOrder (int), scaleMode ("fixed" | "fitReference"),
// referenceResolution ([w, h]), matchHeight (0 matches the width, 1 the height, between
// blends), scaleFactor (used by "fixed").

#include "engine/component.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::ui {

enum class ScaleMode {
    Fixed,         // one canvas unit is scaleFactor pixels
    FitReference,  // the reference resolution is stretched to the screen, blended by matchHeight
};

class Canvas : public Component {
    ENGINE_KIND(Canvas)
public:
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::FitReference;
    Vec2 referenceResolution{1280, 720};
    float matchHeight = 0.5f;
    float scaleFactor = 1;

    // Screen pixels per canvas unit on a screen of that size.
    float scaleFor(Vec2 screenSize) const;
    // The same for a canvas filling `area` of a screen: never smaller than the reference's
    // own size in dp on that screen, so a narrow phone (4:3) keeps its buttons thumb-sized
    // and shows less canvas instead.
    float scaleFor(Vec2 area, Vec2 screen) const;
    // True when no canvas sits above this one; nested canvases use the root's scale.
    bool isRoot() const;
};

// The nearest canvas at or above the object, enabled or not; null outside any canvas.
Canvas* nearestCanvas(const SceneObject& object);
// The top-most canvas at or above the object.
Canvas* rootCanvas(const SceneObject& object);

}  // namespace engine::ui
