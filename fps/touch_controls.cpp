/*
 * Turns fingers on the screen into the axes and keys that a mouse and keyboard would give. Each
 * late frame drops lifted fingers, assigns new ones to the control under them, updates the
 * positions of those held and then publishes the result to engine::Input. A finger belongs to one
 * control, or to none, from the frame it is first seen until it lifts. The table kControls ties
 * together each control's field, key and place in the layout, and its indices are what the holds
 * store.
 */
#include "fps/touch_controls.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/describe.hpp"
#include "engine/preferences.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "fps/player_controller.hpp"

namespace fps {

using engine::SceneObject;

namespace {

// Every control with the key it holds and its place in the player's layout; the pad and
// the look area hold none, and the look area has no place of its own.
struct Control {
    engine::Ref<SceneObject> TouchControls::*field;
    const char* key;
    int place;  // an engine::TouchControlId, or -1
};
// Indices into kControls, so the pad and the look area must stay its first two rows.
constexpr int kPad = 0;
constexpr int kLook = 1;
constexpr int id(engine::TouchControlId c) { return static_cast<int>(c); }
const Control kControls[] = {
    {&TouchControls::movePad, nullptr, id(engine::TouchControlId::MovePad)},
    {&TouchControls::lookArea, nullptr, -1},
    {&TouchControls::fireButton, "mouse0", id(engine::TouchControlId::Fire)},
    {&TouchControls::aimButton, "mouse1", id(engine::TouchControlId::Aim)},
    {&TouchControls::reloadButton, "r", id(engine::TouchControlId::Reload)},
    {&TouchControls::useButton, "e", id(engine::TouchControlId::Use)},
    {&TouchControls::crouchButton, "c", id(engine::TouchControlId::Crouch)},
};
constexpr int kControlCount = static_cast<int>(std::size(kControls));

}  // namespace

ENGINE_DEFINE_KIND(TouchControls)
void TouchControls::describe(engine::TypeBuilder<TouchControls>& t) {
    t.field("movePad", &TouchControls::movePad)
        .field("lookArea", &TouchControls::lookArea)
        .field("fireButton", &TouchControls::fireButton)
        .field("aimButton", &TouchControls::aimButton)
        .field("reloadButton", &TouchControls::reloadButton)
        .field("useButton", &TouchControls::useButton)
        .field("crouchButton", &TouchControls::crouchButton)
        .field("player", &TouchControls::player)
        .field("shown", &TouchControls::shown);
}

// Null for a control that is unset or inactive, so a hidden button neither takes a finger nor
// counts as held.
SceneObject* TouchControls::control(int i) const {
    SceneObject* o = (this->*kControls[i].field).get();
    return o && o->activeInHierarchy() ? o : nullptr;
}

// Without a custom layout the controls stay where the scene put them.
void TouchControls::onFirstFrame() {
    if (const auto* prefs = world().services().find<engine::Preferences>(); prefs && prefs->touchLayout.custom)
        applyLayout(prefs->touchLayout);
    show(world().input().touchScreen());
}

void TouchControls::applyLayout(const engine::TouchLayout& layout) {
    for (const Control& c : kControls) {
        SceneObject* o = (this->*c.field).get();
        auto* r = o ? o->get<engine::ui::RectLayout>() : nullptr;
        if (!r) continue;
        if (c.place < 0) {
            // The look area: the half of the screen the move pad is not on.
            const float left = layout.lookOnLeft() ? 0.0f : 0.5f;
            // The anchors span the whole half and the size delta is zero, so the area stretches
            // with its parent.
            r->anchorMin = {left, 0};
            r->anchorMax = {left + 0.5f, 1};
            r->anchoredPosition = r->sizeDelta = {};
            continue;
        }
        const engine::TouchPlace& p = layout.places[static_cast<std::size_t>(c.place)];
        // Both anchors meet in one point, so the size delta is the control's full size, and the
        // centred pivot puts its middle on the chosen place.
        r->anchorMin = r->anchorMax = {p.x, p.y};
        r->pivot = {0.5f, 0.5f};
        r->anchoredPosition = {};
        r->sizeDelta = {p.size, p.size};
    }
}

// Publishing with no holds left centres the axes and releases the keys, so a button held at that
// moment is not left pressed.
void TouchControls::onDeactivate() {
    holds_.clear();
    ignored_.clear();
    publish();
}

// Goes through the fields and not control(), so inactive controls are switched too and are right
// when they reappear.
void TouchControls::show(bool on) {
    shown = on;
    for (const Control& c : kControls)
        if (SceneObject* o = (this->*c.field).get()) {
            if (auto* image = o->get<engine::ui::Image>()) image->setEnabled(on);
            // A button's caption goes with it: no floating words on a screen without touch.
            for (auto* caption : o->getAllInChildren<engine::ui::Label>(true)) caption->setEnabled(on);
        }
}

// Climbs from the object hit to its parents, so a touch on a button's caption counts as the
// button. Returns -1 when nothing on the way up is a control.
int TouchControls::controlUnder(engine::Input::Finger at) const {
    auto* ui = world().services().find<engine::ui::UiSystem>();
    if (!ui) return -1;
    // The UI's own hit test, so whatever lies over a control (the pause button, a panel) keeps its finger.
    for (const SceneObject* o = ui->objectAt({at.x, at.y}); o; o = o->parent())
        for (int i = 0; i < kControlCount; ++i)
            if (control(i) == o) return i;
    return -1;
}

void TouchControls::onLateFrame() {
    engine::Input& in = world().input();
    if (in.touchScreen() != shown) show(in.touchScreen());
    // Set before new fingers are assigned, so the button can be pressed in the very frame
    // something comes within reach.
    if (player && useButton) useButton->setActive(player->usableInReach());
    const auto& fingers = in.fingers();
    // Lifted fingers go first: that frees the pad or the look area for a new finger in the same
    // frame, and makes the at() lookup below certain to succeed.
    std::erase_if(holds_, [&](const auto& h) { return !fingers.contains(h.first); });
    std::erase_if(ignored_, [&](std::int64_t id) { return !fingers.contains(id); });
    for (const auto& [id, at] : fingers) {
        if (holds_.contains(id) || ignored_.contains(id)) continue;
        const int c = controlUnder(at);
        // The pad and the look area follow one finger each, since two would fight over the same
        // axes; a button may have several.
        const bool single = c == kPad || c == kLook;
        const bool taken =
            single && std::any_of(holds_.begin(), holds_.end(), [&](const auto& h) { return h.second.control == c; });
        // An ignored finger stays ignored until it lifts, so sliding onto a button from elsewhere
        // does not press it.
        if (c < 0 || taken)
            ignored_.insert(id);
        else
            holds_[id] = {c, at, at};
    }
    for (auto& [id, h] : holds_) {
        // A new hold starts with both positions equal, so its first frame turns the view by
        // nothing.
        h.previous = h.now;
        h.now = fingers.at(id);
    }
    publish();
}

// Starts from zero and rewrites every axis and key, so whatever is no longer held is released
// without being tracked. A button stays held while at least one of its fingers is down.
void TouchControls::publish() {
    float moveX = 0, moveY = 0, lookX = 0, lookY = 0;
    bool held[kControlCount] = {};
    for (const auto& [id, h] : holds_) {
        SceneObject* o = control(h.control);
        if (!o) continue;  // its control has gone from the screen
        if (h.control == kPad) {
            const engine::ui::Rect r = engine::ui::screenRectOf(*o, engine::ui::currentScreenSize(world()));
            const float radius = std::min(r.width, r.height) / 2;
            if (radius <= 0) continue;
            moveX = (h.now.x - r.center().x) / radius;
            moveY = (r.center().y - h.now.y) / radius;  // up the screen is forward
            // Limits the push to full speed but keeps its direction. On a pad of radius 100, a
            // finger 150 right and 200 up gives 1.5 and 2, length 2.5, and so 0.6 and 0.8.
            if (float len = std::hypot(moveX, moveY); len > 1) {
                moveX /= len;
                moveY /= len;
            }
        } else if (h.control == kLook) {
            // The look is the finger's movement since the last frame, not its position, so a
            // resting finger turns nothing.
            lookX = h.now.x - h.previous.x;
            lookY = h.now.y - h.previous.y;
        } else {
            held[h.control] = true;
        }
    }
    engine::Input& in = world().input();
    in.setScreenAxis("move x", moveX);
    in.setScreenAxis("move y", moveY);
    in.setScreenAxis("mouse dx", lookX);
    in.setScreenAxis("mouse dy", lookY);
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].key) in.setScreenKey(kControls[i].key, held[i]);
}

}  // namespace fps
