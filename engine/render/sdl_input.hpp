#pragma once
// SDL events into the engine's input state. Internal to the renderer library.

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "engine/input.hpp"

namespace engine::render {

// The engine's name of a key ("escape", "w", "f12" ...), or "" for keys the game ignores.
std::string keyName(SDL_Keycode key);

class InputFeed {
public:
    ~InputFeed();
    // Before a batch of events: per-frame motion starts again from zero.
    void beginFrame(Input& input);
    // Window points to drawable pixels (HiDPI screens have more pixels than points).
    void setPixelScale(float sx, float sy) {
        sx_ = sx;
        sy_ = sy;
    }
    void handle(const SDL_Event& e, Input& input);
    // After the batch: the movement and look axes from keys and sticks together.
    void endFrame(Input& input);

    // The phone's own gyroscopes; once the sensor subsystem is up.
    void openSensors();
    // Every pad's motors and the phone's vibrator that SDL has.
    void rumble(float strength, float seconds);

private:
    void openController(int joystickIndex);
    std::vector<SDL_Sensor*> sensors_;
    SDL_Haptic* vibrator_ = nullptr;
    float mouseDx_ = 0, mouseDy_ = 0;
    float sx_ = 1, sy_ = 1;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::map<std::string, float> stick_;  // "lx", "ly", "rx", "ry", "lt", "rt", -1..1
};

}  // namespace engine::render
