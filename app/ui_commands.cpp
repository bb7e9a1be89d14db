#include "app/ui_commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/ad_layout.hpp"
#include "app/driver.hpp"
#include "app/field_paths.hpp"
#include "app/layout_rules.hpp"
#include "engine/render/text_measure.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"

namespace app {

namespace {

// A picture or colour that is not see-through.
bool drawsPicture(const engine::SceneObject& o) {
    const auto* image = o.get<engine::ui::Image>();
    return image && image->enabled() && image->color().a > 0;
}

// Something a player sees at that place: a picture or colour that is not see-through, or text.
bool drawsSomething(const engine::SceneObject& o) {
    if (drawsPicture(o)) return true;
    if (const auto* label = o.get<engine::ui::Label>(); label && label->enabled() && !label->text.empty()) return true;
    return false;
}

void rect(Driver& d, const CommandArgs& a) {
    engine::SceneObject& o = resolveObject(d.world(), a.text(0));
    auto* ui = d.world().services().find<engine::ui::UiSystem>();
    if (!ui) throw CommandError("rect: this world has no UI system");
    const engine::ui::Vec2 screen = ui->screenSize();
    const auto elements = ui->elements(screen);
    bool visible = false, covered = false;
    engine::ui::Rect r{};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].object != &o) continue;
        r = elements[i].screenRect;
        visible = r.width > 0 && r.height > 0 && r.right() > 0 && r.bottom() > 0 && r.x < screen.x && r.y < screen.y;
        // Drawn later means drawn on top; the object's own children are part of it.
        for (std::size_t j = i + 1; j < elements.size() && !covered; ++j) {
            const engine::SceneObject& other = *elements[j].object;
            covered = !other.isDescendantOf(o) && elements[j].screenRect.contains(r.center()) && drawsSomething(other);
        }
        break;
    }
    d.events().emit({{"type", "rect"},
                     {"path", o.path()},
                     {"x", r.x},
                     {"y", r.y},
                     {"width", r.width},
                     {"height", r.height},
                     {"visible", visible},
                     {"covered", covered}});
}

bool within(const engine::ui::Rect& inner, const engine::ui::Rect& outer, float margin = 0.5f) {
    return inner.x >= outer.x - margin && inner.y >= outer.y - margin && inner.right() <= outer.right() + margin &&
           inner.bottom() <= outer.bottom() + margin;
}

std::string box(const engine::ui::Rect& r) {
    auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height);
}

bool related(const engine::SceneObject& a, const engine::SceneObject& b) {
    return &a == &b || a.isDescendantOf(b) || b.isDescendantOf(a);
}

// The rules a screen must keep on every phone: each control a player can reach lies in the
// safe area, and its touch target (at least 48 dp square, engine/ui/ui_system.hpp) is clear
// of the banner and of every other control's; each label that shows fits its text in its
// box and the safe area, and its text lies clear of every other shown label's text. A control is reachable when a tap on its centre lands on it (one
// behind an open dialog is not); one wholly off the screen is scrolled away.
std::vector<std::string> layoutProblems(engine::World& world, engine::ui::UiSystem& ui,
                                        const engine::SceneObject* leftOut) {
    using engine::ui::Rect;
    const engine::ui::Vec2 screen = ui.screenSize();
    const Rect safe = ui.safeRect(screen);
    const auto banners = bannerPlaces(world, screen, safe);
    const auto elements = ui.elements(screen);
    std::vector<std::string> problems;
    struct Reached {
        const engine::SceneObject* object;
        Rect target;
    };
    std::vector<Reached> reached;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        const engine::SceneObject& o = *e.object;
        if (leftOut && related(o, *leftOut)) continue;
        engine::Component* control = engine::ui::controlAt(o);
        if (!control || &control->object() != &o) continue;
        const Rect r = e.screenRect;
        if (r.width <= 0 || r.height <= 0) continue;
        const engine::SceneObject* caught = ui.objectAt(r.center());
        if (!caught || engine::ui::controlAt(*caught) != control) continue;
        const Rect screenRect{0, 0, screen.x, screen.y};
        if (!overlaps(r, screenRect)) continue;  // scrolled away, wholly off the screen
        const std::string name = "'" + o.path() + "' (" + box(r) + ")";
        if (!within(r, safe)) problems.push_back(name + " leaves the safe area " + box(safe));
        const Rect target = engine::ui::touchTarget(r, screen);
        for (const auto& b : banners)
            if (overlaps(target, b.rect)) problems.push_back(name + " lies under the banner " + box(b.rect));
        for (const Reached& other : reached)
            if (!related(o, *other.object) && overlaps(target, other.target))
                problems.push_back(name + ": its 48 dp touch target overlaps '" + other.object->path() + "' (" +
                                   box(other.target) + ")");
        reached.push_back({&o, target});
    }
    engine::render::TextMeasure measure(world.log());
    struct Shown {
        const engine::SceneObject* object;
        std::string name;
        Rect text;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        const auto* label = e.object->get<engine::ui::Label>();
        if (!label || !label->enabled() || label->text.empty()) continue;
        if (leftOut && e.object->isDescendantOf(*leftOut)) continue;
        const Rect r = e.screenRect;
        // Hidden under a picture drawn later; a label's box hides nothing but its own text,
        // which the overlap rule below judges.
        bool covered = false;
        for (std::size_t j = i + 1; j < elements.size() && !covered; ++j)
            covered = !related(*elements[j].object, *e.object) && elements[j].screenRect.contains(r.center()) &&
                      drawsPicture(*elements[j].object);
        if (covered) continue;
        if (!overlaps(r, {0, 0, screen.x, screen.y})) continue;  // scrolled away
        const std::string name = "label '" + e.object->path() + "' (" + box(r) + ")";
        if (!within(r, safe)) problems.push_back(name + " leaves the safe area " + box(safe));
        int px = static_cast<int>(
            std::lround(static_cast<float>(label->fontSize) * engine::ui::canvasScaleOf(*e.object, screen)));
        auto size = measure.measure(label->text, label->face(), px, static_cast<int>(std::max(r.width, 1.0f)));
        if (size && (static_cast<float>(size->width) > r.width + 1 || static_cast<float>(size->height) > r.height + 1))
            problems.push_back(name + ": '" + label->text + "' needs " + std::to_string(size->width) + "x" +
                               std::to_string(size->height));
        if (!size) continue;
        // A label inside another is one piece of the screen, laid out together.
        const Rect text =
            textBoxIn(r, static_cast<float>(size->width), static_cast<float>(size->height), label->alignment);
        for (const Shown& other : shown)
            if (!related(*e.object, *other.object) && overlaps(text, other.text))
                problems.push_back(name + ": its text (" + box(text) + ") overlaps the text of " + other.name + " (" +
                                   box(other.text) + ")");
        shown.push_back({e.object, name, text});
    }
    return problems;
}

void layoutCheck(Driver& d, const CommandArgs& a) {
    auto* ui = d.world().services().find<engine::ui::UiSystem>();
    if (!ui) throw CommandError("layout-check: this world has no UI system");
    engine::SceneObject* shown = nullptr;
    const engine::SceneObject* leftOut = a.has(1) ? &resolveObject(d.world(), a.text(1)) : nullptr;
    const bool dialog = a.has(0) && a.text(0) != "-";
    if (dialog) {
        shown = &resolveObject(d.world(), a.text(0));
        if (shown->activeSelf())
            shown = nullptr;  // already open: checked as it is
        else
            shown->setActive(true);
    }
    std::vector<std::string> problems = layoutProblems(d.world(), *ui, leftOut);
    if (shown) shown->setActive(false);
    const engine::ui::Vec2 screen = ui->screenSize();
    d.events().emit({{"type", "layout"},
                     {"scene", d.world().sceneName()},
                     {"dialog", dialog ? nlohmann::json(a.text(0)) : nlohmann::json(nullptr)},
                     {"leftOut", leftOut ? nlohmann::json(leftOut->path()) : nlohmann::json(nullptr)},
                     {"screen", {screen.x, screen.y}},
                     {"problems", problems}});
}

// A dialog or panel opened or closed by hand, so a script can draw it for a screenshot the
// way layout-check opens it for its rules.
void show(Driver& d, const CommandArgs& a) {
    resolveObject(d.world(), a.text(0)).setActive(a.oneOf(1, "the state", {"on", "off"}) == "on");
}

}  // namespace

void addUiCommands(CommandTable& t) {
    t.add({"show", "show PATH on|off", 2, 2, show});
    t.add({"rect", "rect PATH", 1, 1, rect});
    t.add({"layout-check", "layout-check [PATH|-] [LEFT-OUT]", 0, 2, layoutCheck});
}

}  // namespace app
