/*
 * Lets the player rearrange the touch controls on a live preview. Opening copies the saved layout
 * into layout_, and each frame turns the current press into a new place for the control held in
 * drag_, which place() then shows on the preview objects. layout_ is a working copy that may hold
 * an overlapping trial place during a drag; it reaches the preferences and the settings store
 * through save(), after a lift that fits or a preset. Positions are shares of the screen and sizes
 * are layout units, so pixel input is converted before it is stored.
 */
#include "game/menus/touch_layout_editor.hpp"

#include <algorithm>
#include <cmath>

#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/player_settings.hpp"
#include "platform/settings_store.hpp"

namespace game {

using engine::TouchControlId;
using engine::ui::Vec2;

namespace {

// preview() indexes this table with the numeric value of a TouchControlId, so the entries must
// stay in the enum's order, with one for each control.
constexpr engine::Ref<engine::SceneObject> TouchLayoutEditor::*kPreviews[] = {
    &TouchLayoutEditor::movePad,      &TouchLayoutEditor::fireButton,   &TouchLayoutEditor::aimButton,
    &TouchLayoutEditor::reloadButton, &TouchLayoutEditor::crouchButton, &TouchLayoutEditor::useButton,
};

constexpr const char* kHowTo = "Drag a control to move it, drag its corner to resize it";

// Shown while the control in hand overlaps another: it would go back if lifted there.
constexpr engine::Color kRefused{1, 0.3f, 0.3f, 0.55f};

}  // namespace

ENGINE_DEFINE_KIND(TouchLayoutEditor)
void TouchLayoutEditor::describe(engine::TypeBuilder<TouchLayoutEditor>& t) {
    t.field("movePad", &TouchLayoutEditor::movePad)
        .field("fireButton", &TouchLayoutEditor::fireButton)
        .field("aimButton", &TouchLayoutEditor::aimButton)
        .field("reloadButton", &TouchLayoutEditor::reloadButton)
        .field("crouchButton", &TouchLayoutEditor::crouchButton)
        .field("useButton", &TouchLayoutEditor::useButton)
        .field("message", &TouchLayoutEditor::message)
        .field("dragging", &TouchLayoutEditor::dragging)
        .field("resizing", &TouchLayoutEditor::resizing)
        .operation("ResetLayout", &TouchLayoutEditor::ResetLayout)
        .operation("LeftHanded", &TouchLayoutEditor::LeftHanded)
        .required({"movePad", "fireButton", "aimButton", "reloadButton", "crouchButton", "useButton"});
}

engine::SceneObject* TouchLayoutEditor::preview(TouchControlId c) const {
    return (this->*kPreviews[static_cast<std::size_t>(c)]).get();
}

engine::ui::Rect TouchLayoutEditor::screen() const {
    return engine::ui::screenRectOf(object(), engine::ui::currentScreenSize(world()));
}

// The scale follows height alone: a screen twice kReferenceHeight high gives 2 pixels per unit
// however wide it is.
float TouchLayoutEditor::pixelsPerUnit() const { return screen().height / engine::TouchLayout::kReferenceHeight; }

void TouchLayoutEditor::onActivate() {
    GameManager* gm = GameManager::Instance();
    layout_ = gm ? gm->preferences.touchLayout : engine::TouchLayout{};
    drag_.reset();
    // The press that opened the editor is no drag: a control only moves for a new one.
    wasPressed_ = pressed().has_value();
    dragging.clear();
    resizing = false;
    banner_ = world().findPath("Canvas/Banner");
    hideBanner();
    say(kHowTo);
    place();
}

// The preview stands for the mission's screen: no banner band may take from it, including
// one the menu brings up after the editor opened (the main menu's comes a second in).
void TouchLayoutEditor::hideBanner() {
    if (engine::SceneObject* banner = banner_.get(); banner && banner->activeSelf()) {
        banner->setActive(false);
        // Remembered only when this editor switched the banner off, so closing does not turn on a
        // banner that was already hidden.
        hiddenBanner_ = banner;
    }
}

void TouchLayoutEditor::onDeactivate() {
    // A control in hand when the editor closes goes back: only a lifted finger places it.
    if (drag_) layout_[drag_->control] = drag_->from;
    drag_.reset();
    dragging.clear();
    if (engine::SceneObject* banner = hiddenBanner_.get()) banner->setActive(true);
    hiddenBanner_ = nullptr;
}

void TouchLayoutEditor::place() {
    // Layout units go to pixels and then, divided by the canvas scale, to canvas units. At 2
    // pixels per unit and a canvas scale of 1.6 the factor is 1.25, so a size of 100 becomes 125.
    const float unitsToCanvas =
        pixelsPerUnit() / engine::ui::canvasScaleOf(object(), engine::ui::currentScreenSize(world()));
    // The fault is asked of the whole layout, but the tint below goes to the control in hand
    // alone. Without a drag nothing is tinted, so a call after the lift restores the colours.
    const bool refused = drag_ && layout_.fault();
    for (std::size_t i = 0; i < engine::kTouchControlCount; ++i) {
        const auto id = static_cast<TouchControlId>(i);
        engine::SceneObject* o = preview(id);
        if (!o) continue;
        if (auto* r = o->get<engine::ui::RectLayout>()) {
            const engine::TouchPlace& p = layout_[id];
            // With both anchors on one point, sizeDelta is the full size rather than an addition
            // to a stretched one, and the centred pivot with no offset puts the control's middle
            // exactly at p.
            r->anchorMin = r->anchorMax = {p.x, p.y};
            r->pivot = {0.5f, 0.5f};
            r->anchoredPosition = {};
            r->sizeDelta = {p.size * unitsToCanvas, p.size * unitsToCanvas};
        }
        if (auto* image = o->get<engine::ui::Image>()) {
            // The scene's own colour is kept the first time, for when the refusal is over.
            auto [it, fresh] = colors_.try_emplace(i, image->color());
            image->setColor(refused && drag_->control == id ? kRefused : it->second);
        }
    }
}

std::optional<Vec2> TouchLayoutEditor::pressed() const {
    const engine::Input& in = world().input();
    if (!in.fingers().empty()) {
        const auto& f = in.fingers().begin()->second;
        return Vec2{f.x, f.y};
    }
    if (in.isDown("mouse0")) return Vec2{in.pointerX(), in.pointerY()};
    return std::nullopt;
}

void TouchLayoutEditor::onFrame() {
    hideBanner();
    const std::optional<Vec2> at = pressed();
    const engine::ui::Rect s = screen();
    // A drag starts only on the frame where a press appears after a frame without one, so sliding
    // a held finger onto a control does not pick it up.
    if (at && !wasPressed_ && s.width > 0 && s.height > 0) {
        // The control drawn last lies on top, so it is the one a finger picks up.
        for (std::size_t i = engine::kTouchControlCount; i-- > 0;) {
            const auto id = static_cast<TouchControlId>(i);
            const engine::TouchPlace& p = layout_[id];
            const float cx = s.x + p.x * s.width, cy = s.y + p.y * s.height;
            const float half = p.size * pixelsPerUnit() / 2;
            if (std::fabs(at->x - cx) > half || std::fabs(at->y - cy) > half) continue;
            // With half at 50 pixels and a corner share of 0.3 this is 20, so the resizing square
            // covers offsets above 20 up to 50 on both axes: 30 of the side's 100 pixels.
            const float corner = half * (1 - 2 * kCornerShare);
            drag_ = Drag{id, p, *at, at->x - cx > corner && at->y - cy > corner};
            dragging = std::string(engine::touchControlName(id));
            resizing = drag_->resize;
            break;
        }
    }
    wasPressed_ = at.has_value();
    if (!drag_) return;
    if (at) {
        // Each frame starts again from the place at pick-up instead of adding to the last one, so
        // clamping loses nothing and bringing the finger back brings the control back.
        engine::TouchPlace p = drag_->from;
        if (drag_->resize) {
            // The corner follows the finger; the centre stays.
            const float cx = s.x + p.x * s.width, cy = s.y + p.y * s.height;
            // The larger offset wins, which keeps the control square: a finger 60 and 40 pixels
            // from the centre at 2 pixels per unit gives a size of 60 units.
            p.size = 2 * std::max(at->x - cx, at->y - cy) / pixelsPerUnit();
        } else {
            // Finger travel becomes a share of the screen: 96 pixels on a width of 1920 moves the
            // control by 0.05.
            p.x += (at->x - drag_->start.x) / s.width;
            p.y += (at->y - drag_->start.y) / s.height;
        }
        layout_[drag_->control] = engine::TouchLayout::clamped(drag_->control, p);
        place();
        return;
    }
    // Lifted: kept where it fits, else back where it came from.
    const Drag done = *drag_;
    // The drag was copied first because reset() destroys it, and the steps below still need its
    // control and its old place. It must also be gone before place() runs, or the tint could stay.
    drag_.reset();
    dragging.clear();
    resizing = false;
    // A tap, or a drag that ends where it began, saves nothing and leaves the custom flag and the
    // message alone.
    if (layout_[done.control] == done.from) {
        place();
        return;
    }
    if (auto fault = layout_.fault()) {
        layout_[done.control] = done.from;
        place();
        say("Controls may not overlap: " + *fault);
        return;
    }
    layout_.custom = true;
    place();
    save("Saved");
}

// The drag is dropped without putting its control back, since the whole layout is replaced. Unlike
// LeftHanded(), this leaves the custom flag as standard() supplies it.
void TouchLayoutEditor::ResetLayout() {
    drag_.reset();
    layout_ = engine::TouchLayout::standard();
    place();
    save("Standard layout");
}

void TouchLayoutEditor::LeftHanded() {
    drag_.reset();
    layout_ = engine::TouchLayout::leftHanded();
    layout_.custom = true;
    place();
    save("Left-handed layout");
}

// Updates both the running preferences, which onActivate() reads the next time the editor opens,
// and the settings store. Either one is passed over when it does not exist.
void TouchLayoutEditor::save(const char* said) {
    if (GameManager* gm = GameManager::Instance()) gm->preferences.touchLayout = layout_;
    if (auto* store = world().services().find<platform::SettingsStore>()) writeTouchLayout(*store, layout_);
    say(said);
}

void TouchLayoutEditor::say(const std::string& text) {
    if (message) message->text = text;
}

}  // namespace game
