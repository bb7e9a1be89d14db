/*
 * Flattens the active UI into a list of screen rectangles in drawing order and answers taps from
 * it. The list is built afresh for each query; searched backwards, it gives the top-most object
 * that catches a point, and controlAt then climbs from there to the control that acts. tapAt
 * starts from a point, while click and slide start from an object and first check that it could be
 * reached. The constructor publishes this object, its catalog and its recorder as world services,
 * and the destructor withdraws them.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/kinds.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"

namespace engine::ui {

namespace {

std::string quoted(const SceneObject& o) { return "'" + o.path() + "'"; }

bool interactable(const Component& c) {
    if (auto* b = dynamic_cast<const Button*>(&c)) return b->interactable();
    if (auto* s = dynamic_cast<const Slider*>(&c)) return s->interactable();
    if (auto* t = dynamic_cast<const Toggle*>(&c)) return t->interactable();
    return false;
}

// An object takes taps through an image or label that asks for them, or its own control.
bool catchesTaps(const SceneObject& o) {
    for (auto& c : o.components()) {
        // A disabled component catches nothing, so the tap may pass to whatever lies below unless
        // another component here takes it.
        if (!c->enabled()) continue;
        if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->raycastTarget()) return true;
        if (auto* l = dynamic_cast<const Label*>(c.get()); l && l->raycastTarget) return true;
        if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const Slider*>(c.get()) ||
            dynamic_cast<const Toggle*>(c.get()))
            return true;
    }
    return false;
}

// Refusals shared by click and slide, before anything about the layout.
std::string refusal(const SceneObject& o, const Component& c) {
    if (o.destroyRequested()) return quoted(o) + " is being destroyed";
    if (!o.activeInHierarchy()) return quoted(o) + " is not active";
    if (!c.enabled()) return "the " + c.kindName() + " on " + quoted(o) + " is disabled";
    if (!interactable(c)) return "the " + c.kindName() + " on " + quoted(o) + " is not interactable";
    return {};
}

void collectCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.get<Canvas>()) {
        if (!c->enabled()) return;  // a disabled canvas hides everything below it
        // Added before its children, so a nested canvas comes later in the list than the one
        // around it.
        out.push_back(c);
    }
    for (SceneObject* ch : o.children()) collectCanvases(*ch, out);
}

void collectElements(SceneObject& o, const Rect& rect, float scale, Canvas* canvas,
                     std::vector<UiSystem::Element>& out) {
    // Parents go in before children, which puts children on top. Only the stored copy is in
    // pixels; rect stays in canvas units for the layouts below.
    out.push_back({&o, canvas, rect.scaled(scale)});
    for (SceneObject* ch : o.children()) {
        if (!ch->activeInHierarchy() || ch->get<Canvas>()) continue;  // nested canvases draw on their own
        auto* layout = ch->get<RectLayout>();
        collectElements(*ch, layout ? layout->within(rect) : rect, scale, canvas, out);
    }
}

}  // namespace

// Climbing the parents lets a tap on a button's label or icon reach the button. Disabled controls
// are passed over, but one that is merely not interactable is returned, so the caller can say why
// nothing happened.
Component* controlAt(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        for (auto& c : o->components())
            if (c->enabled() &&
                (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) || dynamic_cast<Toggle*>(c.get())))
                return c.get();
    return nullptr;
}

// The catalog loads in the initialiser list, so a bad file throws before the world holds any
// pointer to this object.
UiSystem::UiSystem(World& world)
    : world_(world),
      screen_(kDefaultScreenSize),
      pictures_(PictureCatalog::load(world.config().contentDir / "pictures" / "catalog.json")) {
    registerKinds(world_.types());
    world_.services().set<UiSystem>(this);
    world_.services().set<PictureCatalog>(&pictures_);
    world_.services().set<GuiRecorder>(&gui_);
    world_.addSystem(this);
}

UiSystem::~UiSystem() {
    world_.removeSystem(this);
    // If another UiSystem has since been published in this world, its services must stay.
    if (world_.services().find<UiSystem>() == this) {
        world_.services().set<UiSystem>(nullptr);
        world_.services().set<PictureCatalog>(nullptr);
        world_.services().set<GuiRecorder>(nullptr);
    }
}

namespace {

Rect inset(Vec2 screen, Insets i) {
    // At least one pixel is left however large the insets: on a screen 100 wide, insets of 80 and
    // 60 give x 80 and width 1, not -40.
    float w = std::max(screen.x - i.left - i.right, 1.0f), h = std::max(screen.y - i.top - i.bottom, 1.0f);
    return {std::min(i.left, screen.x - 1), std::min(i.top, screen.y - 1), w, h};
}

}  // namespace

Insets UiSystem::layoutInsets(Vec2 screen) const {
    // The reserved bands come on top of the safe area and narrow only the layout; safeRect leaves
    // them out.
    return reservedBands ? safeArea_ + reservedBands(screen) : safeArea_;
}

Rect UiSystem::safeRect(Vec2 screen) const { return inset(screen, safeArea_); }

Rect UiSystem::layoutArea(Vec2 screen) const { return inset(screen, layoutInsets(screen)); }

std::vector<UiSystem::Element> UiSystem::elements(Vec2 screenSize) const {
    std::vector<Canvas*> canvases;
    for (SceneObject* r : world_.roots()) collectCanvases(*r, canvases);
    // The sort must be stable, so canvases of equal sortingOrder keep their tree order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Element> out;
    for (Canvas* c : canvases) {
        SceneObject& o = c->object();
        collectElements(o, layoutRect(o, screenSize), canvasScaleOf(o, screenSize), c, out);
    }
    return out;
}

// The result points into the given vector, which must outlive it.
const UiSystem::Element* UiSystem::caughtAt(const std::vector<Element>& elements, Vec2 point) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->screenRect.contains(point) && catchesTaps(*it->object)) return &*it;
    return nullptr;
}

Rect touchTarget(Rect r, Vec2 screen) {
    const float least = kMinTouchDp * pixelsPerDp(screen);
    // Growth is shared by both sides: if the least is 96 pixels, a control 40 wide starts 28
    // further left and becomes 96 wide.
    if (r.width < least) r = {r.x - (least - r.width) / 2, r.y, least, r.height};
    if (r.height < least) r = {r.x, r.y - (least - r.height) / 2, r.width, least};
    return r;
}

namespace {

// A control drawn above `caught` (or anywhere, with nothing caught) whose touch target holds
// the point: the one whose centre is nearest, the top-most of equals.
const UiSystem::Element* nearTarget(const std::vector<UiSystem::Element>& all, const UiSystem::Element* caught,
                                    Vec2 point, Vec2 screen) {
    const UiSystem::Element* best = nullptr;
    float bestDistance = 0;
    // Starting just after the caught element keeps controls hidden beneath it out of reach. caught
    // must point into all, or the subtraction means nothing.
    for (std::size_t i = caught ? static_cast<std::size_t>(caught - all.data()) + 1 : 0; i < all.size(); ++i) {
        const UiSystem::Element& e = all[i];
        Component* control = controlAt(*e.object);
        // controlAt also finds a parent's control, so the object test keeps a button's label from
        // standing in for the button.
        if (!control || &control->object() != e.object || !touchTarget(e.screenRect, screen).contains(point)) continue;
        Vec2 c = e.screenRect.center();
        float d = (c.x - point.x) * (c.x - point.x) + (c.y - point.y) * (c.y - point.y);
        // Squared distances are enough for comparing. On a tie the later element wins, because it
        // is drawn above.
        if (!best || d <= bestDistance) {
            best = &e;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

TapResult UiSystem::tapAt(Vec2 point) { return tapAt(point, screen_); }

SceneObject* UiSystem::objectAt(Vec2 point) const {
    auto all = elements(screen_);
    const Element* e = caughtAt(all, point);
    return e ? e->object : nullptr;
}

TapResult UiSystem::tapAt(Vec2 point, Vec2 screenSize) {
    TapResult r;
    auto all = elements(screenSize);
    const Element* e = caughtAt(all, point);
    // Enlarged touch targets are tried only when the exact point leads to no control, so a direct
    // hit is not taken over by a small neighbour.
    if (!e || !controlAt(*e->object))
        if (const Element* near = nearTarget(all, e, point, screenSize)) e = near;
    if (!e) {
        r.reason = "nothing takes taps at (" + numberText(point.x) + ", " + numberText(point.y) + ")";
        return r;
    }
    // Set before the refusals below, so a failed tap still reports what caught it.
    r.caught = e->object;
    Component* control = controlAt(*e->object);
    if (!control) {
        r.reason = "the tap is caught by " + quoted(*e->object);
        return r;
    }
    if (!interactable(*control)) {
        r.reason = "the " + control->kindName() + " on " + quoted(control->object()) + " is not interactable";
        return r;
    }
    r.control = control;
    // Runs before the control acts, and not for sliders.
    if (onPressed && (dynamic_cast<Button*>(control) || dynamic_cast<Toggle*>(control))) onPressed(control->object());
    if (auto* b = dynamic_cast<Button*>(control)) {
        b->invoke();
    } else if (auto* t = dynamic_cast<Toggle*>(control)) {
        t->flip();
    } else if (auto* s = dynamic_cast<Slider*>(control)) {
        Rect track = screenRectOf(s->object(), screenSize);
        // A tap through the enlarged target can fall outside the track, hence the clamp. On a
        // track from x 100, 200 wide, a tap at 150 gives 0.25, which is 2.5 on a slider from 0 to
        // 10.
        float along = track.width > 0 ? std::clamp((point.x - track.x) / track.width, 0.0f, 1.0f) : 0.0f;
        s->setValue(s->minValue() + along * (s->maxValue() - s->minValue()));
    }
    return r;
}

// Only the centre of the control is tested, so one covered just at its edges still passes.
UiResult UiSystem::checkCovered(SceneObject& controlObject) {
    if (!nearestCanvas(controlObject)) return {};  // outside any canvas there is no layout to judge
    auto all = elements(screen_);
    auto own = std::find_if(all.begin(), all.end(), [&](const Element& e) { return e.object == &controlObject; });
    if (own == all.end()) return {quoted(controlObject) + " is not shown (its canvas is disabled)"};
    if (own->screenRect.width <= 0 || own->screenRect.height <= 0) return {};
    const Element* top = caughtAt(all, own->screenRect.center());
    // Controls are compared, not objects, so a button's own label lying over it does not count as
    // a cover. A plain panel that catches taps does, since it leads to no control or to a
    // different one.
    if (top && controlAt(*top->object) != controlAt(controlObject))
        return {quoted(controlObject) + " is covered by " + quoted(*top->object)};
    return {};
}

UiResult UiSystem::click(SceneObject* object) {
    if (!object) return {"no object"};
    Component* control = object->get<Button>();
    if (!control) control = object->get<Toggle>();
    if (!control) return {quoted(*object) + " has no Button"};
    // These checks come before checkCovered, which relies on the object being active when it
    // blames a disabled canvas for a missing element.
    if (auto why = refusal(*object, *control); !why.empty()) return {why};
    if (auto covered = checkCovered(*object); !covered) return covered;
    if (onPressed) onPressed(*object);
    if (auto* b = dynamic_cast<Button*>(control))
        b->invoke();
    else
        static_cast<Toggle*>(control)->flip();
    return {};
}

UiResult UiSystem::slide(SceneObject* object, float value) {
    if (!object) return {"no object"};
    auto* slider = object->get<Slider>();
    if (!slider) return {quoted(*object) + " has no Slider"};
    if (auto why = refusal(*object, *slider); !why.empty()) return {why};
    if (auto covered = checkCovered(*object); !covered) return covered;
    // The slider brings the value into its range itself, so a number beyond the limits is no
    // refusal.
    slider->setValue(value);
    return {};
}

void UiSystem::guiPass() {
    gui_.begin(screen_);
    world_.runGui();
}

void UiSystem::render() {
    // With guiEachFrame_ off, rendering leaves the GUI alone and a pass needs a direct call to
    // guiPass.
    if (guiEachFrame_) guiPass();
}

}  // namespace engine::ui
