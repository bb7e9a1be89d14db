#pragma once
// The settings panel's touch layout editor: a preview of the mission's move pad and
// buttons, full screen as in a mission, that a finger (or the mouse) drags to move and
// drags by a corner to resize. A control lifted where it overlaps another goes back where
// it came from; every place that fits is saved at once (writeTouchLayout). Reset brings the
// scene's own places back, the left-handed preset mirrors them.
//
// Scene fields: movePad, fireButton, aimButton, reloadButton, crouchButton, useButton (the
// previews, each with a RectLayout and an Image), message (a Label for what just happened).

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/touch_layout.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::ui {
class Label;
}

namespace game {

class TouchLayoutEditor : public engine::Script {
    ENGINE_KIND(TouchLayoutEditor)
public:
    engine::Ref<engine::SceneObject> movePad;
    engine::Ref<engine::SceneObject> fireButton;
    engine::Ref<engine::SceneObject> aimButton;
    engine::Ref<engine::SceneObject> reloadButton;
    engine::Ref<engine::SceneObject> crouchButton;
    engine::Ref<engine::SceneObject> useButton;
    engine::Ref<engine::ui::Label> message;
    // Set by code: the control under the finger ("" for none) and what it is doing.
    std::string dragging;
    bool resizing = false;

    void ResetLayout();
    void LeftHanded();

    // A corner square of this share of a control's side resizes instead of moving it.
    static constexpr float kCornerShare = 0.3f;

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

private:
    engine::SceneObject* preview(engine::TouchControlId c) const;
    engine::ui::Rect screen() const;                  // the editor's own rectangle, in pixels
    float pixelsPerUnit() const;                      // HUD canvas units to pixels on this screen
    std::optional<engine::ui::Vec2> pressed() const;  // the first finger, else the held mouse
    void place();                                     // the previews where the layout says
    void save(const char* said);
    void say(const std::string& text);
    void hideBanner();

    // The menu's banner (looked up when the editor opens), switched off while the editor
    // shows so its preview has the whole screen, and on again when it closes.
    engine::Ref<engine::SceneObject> banner_;
    engine::Ref<engine::SceneObject> hiddenBanner_;
    engine::TouchLayout layout_;
    struct Drag {
        engine::TouchControlId control;
        engine::TouchPlace from;
        engine::ui::Vec2 start;
        bool resize;
    };
    std::optional<Drag> drag_;
    bool wasPressed_ = false;
    std::map<std::size_t, engine::Color> colors_;  // each preview's colour in the scene
};

}  // namespace game
