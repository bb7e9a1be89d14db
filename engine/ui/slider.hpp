#pragma once
// A slider between minValue and maxValue (either way round), optionally in whole numbers.
// Changing the value, by code or by a player, raises the value-changed event only when
// the value really changes: scene-wired targets first (an operation taking a number gets
// the new value unless the target gives its own argument), then the listeners code added.
// Range changes that move the value raise it too.
//
// Scene fields: minValue, maxValue, value, wholeNumbers, interactable,
// onValueChanged (array of call targets). Values from the scene raise nothing.
// Operation by name: SetValue(float).

#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/ui/call_target.hpp"

namespace engine::ui {

class Slider : public Component {
    ENGINE_KIND(Slider)
public:
    using ListenerId = Listeners<float>::Id;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);

    // Always within the range (and whole when asked), however the fields were set.
    float value() const { return normalize(value_); }
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    // Raises the event when the clamped value differs from the current one; not-a-number is ignored.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    void SetValue(float v) { setValue(v); }

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    const std::vector<CallTarget>& valueChangedTargets() const { return onValueChanged_; }
    ListenerId addListener(std::function<void(float)> fn) { return listeners_.add(std::move(fn)); }
    bool removeListener(ListenerId id) { return listeners_.remove(id); }
    // Listeners added by code; the scene's targets stay.
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

protected:
    void onCreate() override;

private:
    float normalize(float v) const;
    void changeTo(float before);
    void loadValue(float v) { value_ = v; }

    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
    bool whole_ = false;
    bool interactable_ = true;
    std::vector<CallTarget> onValueChanged_;
    Listeners<float> listeners_;
};

}  // namespace engine::ui
