/*
 * Keeps a slider's value and raises its event when the value seen from outside changes. Each
 * notifying setter notes value() first, alters the fields, then leaves changeTo to compare and
 * fire.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/codecs.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Slider)
void Slider::describe(TypeBuilder<Slider>& t) {
    // The value is stored as written and value() applies the range, so field order in a
    // file never matters; reading the field shows the value in range.
    t.field("minValue", &Slider::min_)
        .field("maxValue", &Slider::max_)
        .field("wholeNumbers", &Slider::whole_)
        .field("interactable", &Slider::interactable_)
        .field("onValueChanged", &Slider::onValueChanged_)
        .operation("SetValue", &Slider::SetValue);
    property<Slider, float>(t, "value", &Slider::value, &Slider::loadValue);
}

void Slider::onCreate() { checkTargets(*this, "onValueChanged", onValueChanged_, Arg::Kind::Float); }

float Slider::normalize(float v) const {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Swapped limits need no special case: with min 10, max 0
    // and value 5, -5 / -10 gives 0.5.
    if (min_ == max_) return 0;
    return (value() - min_) / (max_ - min_);
}

void Slider::setValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = normalize(v);
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    float before = value();
    value_ = normalize(v);
    changeTo(before);
}

void Slider::setMinValue(float v) {
    float before = value();
    min_ = v;
    value_ = value();
    changeTo(before);
}

void Slider::setMaxValue(float v) {
    float before = value();
    max_ = v;
    // The adjusted value is stored for good: 8 under a maximum lowered from 10 to 5 becomes 5, and
    // stays 5 when the maximum returns to 10.
    value_ = value();
    changeTo(before);
}

void Slider::setWholeNumbers(bool on) {
    float before = value();
    whole_ = on;
    value_ = value();
    changeTo(before);
}

void Slider::changeTo(float before) {
    // Read once, so targets and listeners get the same number even if a target moves the slider.
    float now = value();
    if (now == before) return;
    fireTargets(*this, "onValueChanged", onValueChanged_, Arg::of(now));
    listeners_.fire(now);
}

}  // namespace engine::ui
