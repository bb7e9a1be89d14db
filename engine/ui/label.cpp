#include "engine/ui/label.hpp"

#include "engine/ui/codecs.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/toggle.hpp"

#include <algorithm>
#include <cctype>

namespace engine::ui {

ENGINE_DEFINE_KIND(Label)
void Label::describe(TypeBuilder<Label>& t) {
    t.field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("color", &Label::color)
        .field("alignment", &Label::alignment)
        .field("raycastTarget", &Label::raycastTarget)
        .field("font", &Label::font)
        .operation("SetText", &Label::SetText);
}

FontFace Label::face() const {
    if (font != FontFace::Auto) return font;
    // A caption: on a button or toggle, or right under one (a whole dialog behind a
    // tap-catching button keeps its sentences plain).
    auto captioned = [](const SceneObject* o) { return o && (o->get<Button>() || o->get<Toggle>()); };
    if (captioned(&object()) || captioned(object().parent())) return FontFace::Display;
    // The display face has capitals only: a sentence in it would read as shouting.
    bool lower =
        std::any_of(text.begin(), text.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    return lower ? FontFace::Text : FontFace::Display;
}

void Label::setNumber(double v) { text = numberText(v); }

}  // namespace engine::ui
