#pragma once
// A button. A click runs its scene-wired targets in order, then the listeners code added.
// Players reach it through UiSystem (a tap, or click() by object), which refuses a button
// that is inactive, disabled or not interactable; invoke() is the code's own press and
// refuses nothing.
//
// Scene fields: interactable (bool), onClick (array of call targets, engine/ui/call_target.hpp).

#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/ui/call_target.hpp"

namespace engine::ui {

class Button : public Component {
    ENGINE_KIND(Button)
public:
    using ListenerId = Listeners<>::Id;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    const std::vector<CallTarget>& clickTargets() const { return onClick_; }
    ListenerId addListener(std::function<void()> fn) { return listeners_.add(std::move(fn)); }
    bool removeListener(ListenerId id) { return listeners_.remove(id); }
    // Listeners added by code; the scene's targets stay.
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    void invoke();

protected:
    void onCreate() override;

private:
    bool interactable_ = true;
    std::vector<CallTarget> onClick_;
    Listeners<> listeners_;
};

}  // namespace engine::ui
