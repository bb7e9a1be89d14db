#pragma once
// What the player feels: a rumble of a strength (0..1) for a time, with its cause ("fire",
// "hit", "damage") for whoever records it. A world service; without one nothing rumbles.
// The windowed build drives the gamepads' motors and the phone's vibrator where SDL has
// them; headless runs only report it to the automation's event stream.

#include <string_view>

namespace engine {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void rumble(std::string_view cause, float strength, float seconds) = 0;
};

}  // namespace engine
