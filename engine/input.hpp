#pragma once
// Input state the game reads: keys held (the back key above all), analogue axes and the
// pointer. Windowed builds feed it from SDL; headless runs from the automation driver.
//
// Axes the windowed build feeds: "move x", "move y" (A/D and S/W, arrows, left stick; -1..1,
// +y forward), "look x", "look y" (right stick, -1..1), "mouse dx", "mouse dy" (pointer
// motion in pixels during the last frame), "pad lt", "pad rt" (triggers, 0..1).
//
// The gyroscope (a phone's own, or a pad's) gives its turn rate in radians a second about the
// screen's axes: x to the right (tipping the top toward the player is positive), y up
// (turning to the left is positive), z out of the screen.
//
// Fingers come by id in screen pixels; on-screen controls turn them into the same axes and
// keys through the screen layer, which axis() and isDown() add to what the devices give.

#include <cstdint>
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
    bool isDown(std::string_view name) const {
        return held_.contains(std::string(name)) || screenHeld_.contains(std::string(name));
    }
    // The Escape key on desktop, the back button on phones.
    bool backHeld() const { return isDown("escape"); }

    // Axes by name; an axis never set reads 0.
    void setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }
    float axis(std::string_view name) const { return valueIn(axes_, name) + valueIn(screenAxes_, name); }

    // The screen layer: what on-screen controls hold, kept apart so that the devices'
    // values and theirs never overwrite each other.
    void setScreenAxis(std::string_view name, float value) { screenAxes_[std::string(name)] = value; }
    // Held by an on-screen control (a thumb), whatever the devices hold.
    bool heldOnScreen(std::string_view name) const { return screenHeld_.contains(std::string(name)); }
    void setScreenKey(std::string_view name, bool down) {
        if (down)
            screenHeld_.emplace(name);
        else
            screenHeld_.erase(std::string(name));
    }

    // Fingers on the screen by id, in screen pixels from the top left; a finger is down
    // while it is in the map. The first finger also tells that this device has touch.
    struct Finger {
        float x = 0, y = 0;
    };
    void setFinger(std::int64_t id, float x, float y) {
        fingers_[id] = {x, y};
        touchScreen_ = true;
    }
    void liftFinger(std::int64_t id) { fingers_.erase(id); }
    const std::map<std::int64_t, Finger>& fingers() const { return fingers_; }
    bool touchScreen() const { return touchScreen_; }
    void setTouchScreen() { touchScreen_ = true; }

    struct Rates {
        float x = 0, y = 0, z = 0;
    };
    void setGyro(Rates rates) {
        gyro_ = rates;
        hasGyro_ = true;
    }
    Rates gyro() const { return gyro_; }
    bool hasGyro() const { return hasGyro_; }

    // The pointer (mouse or first finger) in screen pixels from the top left; whether it
    // is pressed is the key "mouse0".
    void setPointer(float x, float y) {
        pointerX_ = x;
        pointerY_ = y;
    }
    float pointerX() const { return pointerX_; }
    float pointerY() const { return pointerY_; }

private:
    using Axes = std::map<std::string, float, std::less<>>;
    static float valueIn(const Axes& axes, std::string_view name) {
        auto it = axes.find(name);
        return it == axes.end() ? 0.0f : it->second;
    }

    std::set<std::string> held_;
    std::set<std::string> screenHeld_;
    Axes axes_;
    Axes screenAxes_;
    std::map<std::int64_t, Finger> fingers_;
    bool touchScreen_ = false;
    Rates gyro_;
    bool hasGyro_ = false;
    float pointerX_ = 0;
    float pointerY_ = 0;
};

}  // namespace engine
