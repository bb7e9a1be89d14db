#pragma once
// An on/off switch. A tap flips it; a change of isOn, by code or by a player, raises the
// value-changed event: scene-wired targets first (an operation taking a number gets 1 or
// 0 unless the target gives its own argument), then the listeners code added.
//
// Scene fields: isOn, interactable, onValueChanged (array of call targets).
// Operation by name: SetIsOn(int: 0 off, anything else on).

#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/ui/call_target.hpp"

namespace engine::ui {

class Toggle : public Component {
    ENGINE_KIND(Toggle)
public:
    using ListenerId = Listeners<bool>::Id;

    bool isOn() const { return isOn_; }
    // Raises the event when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }
    void flip() { setIsOn(!isOn_); }
    void SetIsOn(int on) { setIsOn(on != 0); }

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    const std::vector<CallTarget>& valueChangedTargets() const { return onValueChanged_; }
    ListenerId addListener(std::function<void(bool)> fn) { return listeners_.add(std::move(fn)); }
    bool removeListener(ListenerId id) { return listeners_.remove(id); }
    // Listeners added by code; the scene's targets stay.
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

protected:
    void onCreate() override;

private:
    bool isOn_ = false;
    bool interactable_ = true;
    std::vector<CallTarget> onValueChanged_;
    Listeners<bool> listeners_;
};

}  // namespace engine::ui
