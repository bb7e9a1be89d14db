#pragma once
// Input state the game reads: keys held (the back key above all), analogue axes and the
// pointer. Windowed builds feed it from SDL; headless runs from the automation driver.
//
// Axes the windowed build feeds: "move x", "move y" (A/D and S/W, arrows, left stick; -1..1,
// +y forward), "look x", "look y" (right stick, -1..1), "mouse dx", "mouse dy" (pointer
// motion in pixels during the last frame), "pad lt", "pad rt" (triggers, 0..1).

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Input {
public:
    // Key names are lower case: "escape", "w", "space", "mouse0" ...
    void setKey(std::string_view name, bool down) {
        if (down)
            held_.emplace(name);
        else
            held_.erase(std::string(name));
    }
    bool isDown(std::string_view name) const { return held_.contains(std::string(name)); }
    // The Escape key on desktop, the back button on phones.
    bool backHeld() const { return isDown("escape"); }

    // Axes by name; an axis never set reads 0.
    void setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }
    float axis(std::string_view name) const {
        auto it = axes_.find(name);
        return it == axes_.end() ? 0.0f : it->second;
    }

    // The pointer (mouse or first finger) in screen pixels from the top left; whether it
    // is pressed is the key "mouse0".
    void setPointer(float x, float y) {
        pointerX_ = x;
        pointerY_ = y;
    }
    float pointerX() const { return pointerX_; }
    float pointerY() const { return pointerY_; }

private:
    std::set<std::string> held_;
    std::map<std::string, float, std::less<>> axes_;
    float pointerX_ = 0;
    float pointerY_ = 0;
};

}  // namespace engine
