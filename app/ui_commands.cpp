#include "app/ui_commands.hpp"

#include "app/driver.hpp"
#include "app/field_paths.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"

namespace app {

namespace {

// Something a player sees at that place: a picture or colour that is not see-through, or text.
bool drawsSomething(const engine::SceneObject& o) {
    if (const auto* image = o.get<engine::ui::Image>(); image && image->enabled() && image->color().a > 0) return true;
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

}  // namespace

void addUiCommands(CommandTable& t) { t.add({"rect", "rect PATH", 1, 1, rect}); }

}  // namespace app
