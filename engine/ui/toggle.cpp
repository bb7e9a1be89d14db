/*
 * Keeps an on/off state and tells scene targets, then listeners, when it changes.
 */
#include "engine/ui/toggle.hpp"

#include "engine/ui/codecs.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Toggle)
void Toggle::describe(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn_)
        .field("interactable", &Toggle::interactable_)
        .field("onValueChanged", &Toggle::onValueChanged_)
        .operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::onCreate() { checkTargets(*this, "onValueChanged", onValueChanged_, Arg::Kind::Int); }

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before firing, so a handler that reads isOn sees the new state and one that sets it
    // again stops at the check above.
    isOn_ = on;
    fireTargets(*this, "onValueChanged", onValueChanged_, Arg::of(on ? 1 : 0));
    listeners_.fire(on);
}

}  // namespace engine::ui
