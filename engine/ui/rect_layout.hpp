#pragma once
// Where a piece of UI sits inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle ((0, 0) its top-left corner, (1, 1) its bottom-right); sizeDelta is
// what the rectangle adds to the distance between the anchors (with both anchors at one
// point it is simply the size); anchoredPosition moves the pivot away from the anchors'
// reference point (the anchor rectangle at the pivot's fractions). All in canvas units,
// y downwards.
//
// An object without a RectLayout takes its parent's rectangle; a root canvas's object
// covers the whole canvas area: the UI system's layout area (the screen less the safe-area
// insets and the ad banner's band) divided by the canvas's scale, which is chosen for the
// size of that area.
//
// Scene fields: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta (each [x, y]).

#include "engine/component.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::ui {

class RectLayout : public Component {
    ENGINE_KIND(RectLayout)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};

    // This rectangle inside a parent rectangle, both in canvas units.
    Rect within(const Rect& parent) const;

    // In canvas units, for a screen of that size or the UI system's current screen.
    Rect rect(Vec2 screenSize) const;
    Rect rect() const;
    float rectWidth() const { return rect().width; }
    float rectHeight() const { return rect().height; }
    // In screen pixels.
    Rect screenRect(Vec2 screenSize) const;
};

// The rectangle of any object in its canvas's units, and in screen pixels.
Rect layoutRect(const SceneObject& object, Vec2 screenSize);
Rect screenRectOf(const SceneObject& object, Vec2 screenSize);
// Pixels per canvas unit for the object (its root canvas's scale; 1 outside any canvas).
float canvasScaleOf(const SceneObject& object, Vec2 screenSize);

// The screen size layouts use when none is given: the UI system's, else kDefaultScreenSize.
inline constexpr Vec2 kDefaultScreenSize{1280, 720};
Vec2 currentScreenSize(World& world);

}  // namespace engine::ui
