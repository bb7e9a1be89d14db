#pragma once
// The UI of one world: where taps land, the player's clicks and slides by object, the
// screen size layouts use, the picture catalog and the immediate-mode GUI recorder.
//
// While it lives it is in world.services() together with its PictureCatalog and
// GuiRecorder, and hooks into the frame as a System. Create it after the world and
// destroy it before. It registers the UI kinds and loads content/pictures/catalog.json
// (throwing CatalogError when that file is malformed).
//
// Taps: canvases are searched top-most first (sortingOrder, then hierarchy order; later
// on top), and inside a canvas later objects lie over earlier ones, children over their
// parent. The top-most object under the point that takes taps (an image or label whose
// raycastTarget is set, or any enabled control) catches the tap, which then goes to the
// nearest enabled control at or above it. When that is no control, a control drawn above
// the catching object whose touch target (touchTarget) holds the point takes the tap, the
// one whose centre is nearest first; else the catching object, such as the input block
// panel, swallows the tap. A control that is not interactable swallows it too.

#include <functional>
#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "engine/ui/gui_recorder.hpp"
#include "engine/ui/picture_catalog.hpp"
#include "engine/ui/ui_types.hpp"
#include "engine/world.hpp"

namespace engine::ui {

class Canvas;

// The outcome of a player's action: empty `error` when it happened.
struct UiResult {
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

struct TapResult {
    Ref<SceneObject> caught;  // the object that caught the tap, empty when nothing did
    Ref<Component> control;   // the control that acted, empty when none did
    std::string reason;       // why nothing acted
    bool acted() const { return static_cast<bool>(control); }
};

class UiSystem : public System {
public:
    // Called as a button or toggle fires from a tap or a click (the game plays its tap sound).
    std::function<void(SceneObject& control)> onPressed;
    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    World& world() const { return world_; }

    // Screen pixels; the windowed build sets the window's size, headless runs the one asked for.
    Vec2 screenSize() const { return screen_; }
    void setScreenSize(Vec2 size) { screen_ = size; }

    // Where the UI is laid out: the screen less the device's safe-area insets (a notch, a
    // cut-out, rounded corners) and less the bands kept for what is drawn over the UI,
    // such as the ad banner, so no control ever sits under either. Root canvases fill
    // this area and scale to its size.
    void setSafeArea(Insets pixels) { safeArea_ = pixels; }
    Insets safeArea() const { return safeArea_; }
    // Bands beyond the safe area, for a screen of that size (measured from the safe area's edges).
    std::function<Insets(Vec2 screen)> reservedBands;
    Insets layoutInsets(Vec2 screen) const;
    // In screen pixels: the safe area, and the layout area inside it.
    Rect safeRect(Vec2 screen) const;
    Rect layoutArea(Vec2 screen) const;

    PictureCatalog& pictures() { return pictures_; }
    GuiRecorder& gui() { return gui_; }

    // A player's tap on the control of that object (a Button, else a Toggle). Refused when
    // there is no object or control, the object is inactive, the control disabled or not
    // interactable, or something on top covers the control's centre.
    UiResult click(SceneObject* object);
    // A player's drag of the object's Slider to `value` (clamped as any value is); refused
    // like a click.
    UiResult slide(SceneObject* object, float value);

    // A tap at a screen point (this screen size, or the given one). A tap on a slider
    // moves it to the value under the point, left to right.
    TapResult tapAt(Vec2 point);
    TapResult tapAt(Vec2 point, Vec2 screenSize);
    // The object a tap at that screen point would land on, without tapping; null for none.
    SceneObject* objectAt(Vec2 point) const;

    // Everything a renderer draws, back to front: each active object under an enabled
    // canvas, with its rectangle in screen pixels.
    struct Element {
        SceneObject* object = nullptr;
        Canvas* canvas = nullptr;
        Rect screenRect;
    };
    std::vector<Element> elements(Vec2 screenSize) const;

    // One immediate-mode GUI pass: the recorder is cleared, then every live script's onGui()
    // runs. The windowed build calls it each frame; headless runs get it from render()
    // when runGuiEachFrame is set.
    void guiPass();
    void setRunGuiEachFrame(bool on) { guiEachFrame_ = on; }
    void render() override;

private:
    const Element* caughtAt(const std::vector<Element>& elements, Vec2 point) const;
    UiResult checkCovered(SceneObject& control);

    World& world_;
    Vec2 screen_;
    Insets safeArea_;
    PictureCatalog pictures_;
    GuiRecorder gui_;
    bool guiEachFrame_ = false;
};

// Where a finger hits a control drawn at `drawn` (screen pixels): the rectangle grown about
// its centre to at least kMinTouchDp each way, so a small button still takes a thumb.
Rect touchTarget(Rect drawn, Vec2 screen);

// The nearest enabled Button, Slider or Toggle at or above the object.
Component* controlAt(const SceneObject& object);

}  // namespace engine::ui
