#pragma once
// Input state the game reads: keys held (the back key above all) and pointer taps.
// Windowed builds feed it from SDL; headless runs from the automation driver.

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

private:
    std::set<std::string> held_;
};

}  // namespace engine
