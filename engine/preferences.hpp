#pragma once
// What the player sets for the controls and the screen. The game keeps it in the settings
// store; the player, its camera and the window read it from the world's services.

#include "engine/touch_layout.hpp"

namespace engine {

struct Preferences {
    float lookSensitivity = 1;        // times the player's own look speed
    bool invertY = false;             // moving up looks down
    float fieldOfView = 60;           // vertical degrees, outside the scope
    int frameRateCap = 60;            // most frames a second in a window; 0: as many as it can
    float scopedLookSensitivity = 1;  // times the player's own look speed, while scoped
    float aimAssist = 0.5f;           // 0 off to 1 strongest; for thumbs and sticks only
    bool gyroAim = false;             // turning the phone (or a pad with a gyroscope) turns the view
    float gyroSensitivity = 1;        // times the turn of the device
    bool haptics = true;              // a short rumble on a shot, a hit and a wound
    TouchLayout touchLayout{};        // where the mission's on-screen controls sit
    // 0 off to 1: a thumb or stick held at the edge of its travel turns faster the longer it
    // stays there (up to three times at 1), for quick turns without losing fine aim.
    float lookAcceleration = 0;
};

}  // namespace engine
