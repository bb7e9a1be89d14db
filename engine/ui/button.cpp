#include "engine/ui/button.hpp"

#include "engine/ui/codecs.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Button)
void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable_).field("onClick", &Button::onClick_);
}

// Targets are checked once the scene around the button exists, so a wrong name shows up
// at load rather than at the first click.
void Button::onCreate() { checkTargets(*this, "onClick", onClick_, Arg::Kind::None); }

void Button::invoke() {
    fireTargets(*this, "onClick", onClick_);
    listeners_.fire();
}

}  // namespace engine::ui
