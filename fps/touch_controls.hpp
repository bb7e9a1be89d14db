#pragma once
// The on-screen controls of a phone: a move pad, a look area and held buttons, turned
// into the axes and keys the player already reads (through the input's screen layer), so
// they work beside the keyboard, mouse and pad.
//
// A finger belongs to the control it went down on, until it lifts: on the move pad its
// offset from the pad's centre over the pad's radius (half its smaller side), clamped to
// the unit circle, is "move x" / "move y" (+y up the screen); on the look area its motion
// in pixels is "mouse dx" / "mouse dy"; on a button it holds that button's key (fire
// "mouse0", aim "mouse1", reload "r", use "e", crouch "c"). The pad and the look area
// follow one finger each. A finger that went down on anything else the UI shows (the pause
// button, a panel) is left alone.
//
// The controls' images show once the device has touch (a touch screen, or a first finger)
// and stay hidden before. Fingers are read in the late step, so the player acts on them the
// next frame, wherever the controls sit in the scene.
//
// With a layout of the player's own (engine::Preferences::touchLayout, custom), the pad and
// buttons move to its places at the first frame and the look area to the half of the screen
// the pad leaves; otherwise the scene's places stand.
//
// Scene fields: movePad, lookArea, fireButton, aimButton, reloadButton, useButton,
// crouchButton (objects with a RectLayout; any may be empty).

#include <cstdint>
#include <map>
#include <set>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/input.hpp"
#include "engine/touch_layout.hpp"

namespace fps {

class PlayerController;

class TouchControls : public engine::Script {
    ENGINE_KIND(TouchControls)
public:
    engine::Ref<engine::SceneObject> movePad;
    engine::Ref<engine::SceneObject> lookArea;
    engine::Ref<engine::SceneObject> fireButton;
    engine::Ref<engine::SceneObject> aimButton;
    engine::Ref<engine::SceneObject> reloadButton;
    engine::Ref<engine::SceneObject> useButton;
    engine::Ref<engine::SceneObject> crouchButton;
    // When set, the use button is on the screen only while this player has something usable
    // in reach: a button that can do nothing is not offered.
    engine::Ref<PlayerController> player;
    // Set by code.
    bool shown = false;

    // The pad and buttons at the layout's places, the look area on the other half.
    void applyLayout(const engine::TouchLayout& layout);

protected:
    void onFirstFrame() override;
    void onDeactivate() override;
    void onLateFrame() override;

private:
    struct Hold {
        int control = 0;                      // which control the finger went down on
        engine::Input::Finger previous, now;  // at the last late step and at this one
    };
    engine::SceneObject* control(int i) const;  // null while missing or inactive
    int controlUnder(engine::Input::Finger at) const;
    void show(bool on);
    void publish();  // the held fingers into the input's screen layer

    std::map<std::int64_t, Hold> holds_;
    std::set<std::int64_t> ignored_;  // fingers that went down elsewhere
};

}  // namespace fps
