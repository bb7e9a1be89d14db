#include "engine/ui/label.hpp"

#include "engine/ui/codecs.hpp"
#include "engine/ui/number_text.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Label)
void Label::describe(TypeBuilder<Label>& t) {
    t.field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("color", &Label::color)
        .field("alignment", &Label::alignment)
        .field("raycastTarget", &Label::raycastTarget)
        .operation("SetText", &Label::SetText);
}

void Label::setNumber(double v) { text = numberText(v); }

}  // namespace engine::ui
