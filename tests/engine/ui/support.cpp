/*
 * Carries the shared helpers of the UI tests. Describing Recorder makes its methods callable by
 * name from scene data, and the layout helpers build on one another: button adds a Button to a
 * box, and box places an object under a canvas or another box. setField and errors let a test
 * write a field as a scene does and see what was logged.
 */
#include "tests/engine/ui/support.hpp"

#include "engine/describe.hpp"
#include "engine/ui/number_text.hpp"

namespace uitest {

ENGINE_DEFINE_KIND(Recorder)
void Recorder::describe(engine::TypeBuilder<Recorder>& t) {
    t.operation("Note", &Recorder::Note)
        .operation("NoteInt", &Recorder::NoteInt)
        .operation("NoteFloat", &Recorder::NoteFloat)
        .operation("NoteText", &Recorder::NoteText)
        .operation("NoteObject", &Recorder::NoteObject);
}

// numberText keeps the expected lines short: 0.25 is noted as "0.25", where std::to_string would
// give "0.250000".
void Recorder::NoteFloat(float v) { calls.push_back("NoteFloat " + engine::ui::numberText(v)); }

SceneObject& UiWorld::canvas(const std::string& name, int sortingOrder) {
    SceneObject& o = w.create(name);
    auto& c = o.add<engine::ui::Canvas>();
    c.sortingOrder = sortingOrder;
    c.scaleMode = engine::ui::ScaleMode::Fixed;
    return o;
}

SceneObject& UiWorld::box(SceneObject& parent, const std::string& name, Rect r) {
    SceneObject& o = w.create(name, &parent);
    auto& l = o.add<engine::ui::RectLayout>();
    // With both anchors and the pivot on the parent's top-left corner, the position is the box's
    // own corner and sizeDelta its full size. A box of {100, 0, 200, 100} spans x from 100 to 300.
    l.anchorMin = l.anchorMax = l.pivot = {0, 0};
    l.anchoredPosition = {r.x, r.y};
    l.sizeDelta = {r.width, r.height};
    return o;
}

engine::ui::Button& UiWorld::button(SceneObject& parent, const std::string& name, Rect r) {
    return box(parent, name, r).add<engine::ui::Button>();
}

void UiWorld::setField(engine::Component& c, const std::string& field, const nlohmann::json& value) {
    // Setting a field needs a resolver for object paths; this one finds nothing, so a reference
    // set through here resolves to null.
    struct NoRefs : engine::RefResolver {
        SceneObject* resolve(std::string_view) override { return nullptr; }
    } none;
    const engine::FieldInfo* f = c.type().field(field);
    if (!f) throw std::runtime_error("no field " + field);
    f->set(c, value, none);
}

std::vector<std::string> UiWorld::errors() const {
    std::vector<std::string> out;
    for (auto& l : logs.lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.message);
    return out;
}

}  // namespace uitest
