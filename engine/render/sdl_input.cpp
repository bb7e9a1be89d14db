/*
 * Turns SDL events into the game's named keys, pointer, fingers, gyro readings and axes, and sends
 * rumble back to the devices. A frame runs in three steps: beginFrame clears the mouse travel,
 * handle takes the events one by one, and endFrame writes the axes from what they left behind.
 * Keys and fingers go straight to Input as they arrive, whereas mouse travel and stick positions
 * wait in the feed until endFrame. Stick positions outlive the frame, because SDL reports an axis
 * only when it changes.
 */
#include "engine/render/sdl_input.hpp"

#include <algorithm>
#include <cmath>

namespace engine::render {

// Letters, digits and function keys lie in unbroken runs of keycodes, so the offset from the first
// gives the name: SDLK_F1 + 4 becomes "f5". Left and right modifiers share one name. An empty
// result means the game has no name for the key, and handle then drops the event.
std::string keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    if (k >= SDLK_F1 && k <= SDLK_F12) return "f" + std::to_string(1 + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "escape";  // the phone's back button
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_SPACE:
            return "space";
        case SDLK_TAB:
            return "tab";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return "shift";
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return "ctrl";
        case SDLK_LALT:
        case SDLK_RALT:
            return "alt";
        default:
            return {};
    }
}

namespace {

// The directional pad returns the arrow keys' names, so endFrame counts it towards movement with
// no code of its own. Null marks a button the game does not use.
const char* buttonName(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "pad a";
        case SDL_CONTROLLER_BUTTON_B:
            return "pad b";
        case SDL_CONTROLLER_BUTTON_X:
            return "pad x";
        case SDL_CONTROLLER_BUTTON_Y:
            return "pad y";
        case SDL_CONTROLLER_BUTTON_START:
            return "pad start";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "escape";  // back on a pad is the back key
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "pad lb";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "pad rb";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "right";
        default:
            return nullptr;
    }
}

// These names are the keys of stick_, and endFrame looks them up by the same spelling; change both
// together.
const char* axisName(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return "lx";
        case SDL_CONTROLLER_AXIS_LEFTY:
            return "ly";
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return "rx";
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return "ry";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return "lt";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return "rt";
        default:
            return nullptr;
    }
}

// Sticks rest slightly off centre; small values are noise.
float deadZone(float v) {
    // What lies beyond the dead zone is stretched back to the full range, so the value climbs from
    // 0 without a jump: 0.15 gives 0, 0.575 gives 0.5 and 1 gives 1. copysign restores the
    // direction that fabs removed.
    constexpr float kDead = 0.15f;
    if (std::fabs(v) < kDead) return 0;
    return std::copysign((std::fabs(v) - kDead) / (1 - kDead), v);
}

}  // namespace

// The feed owns these handles, and they have to be closed before SDL itself shuts down.
InputFeed::~InputFeed() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    for (SDL_Sensor* s : sensors_) SDL_SensorClose(s);
    if (vibrator_) SDL_HapticClose(vibrator_);
}

// Takes a device index, which can shift as pads come and go, and files the pad under its instance
// id, which stays the same while it is connected and is what removal events carry. SDL counts
// opens, so closing a pad that is already filed only undoes the extra open and leaves the first
// handle working.
void InputFeed::openController(int index) {
    if (!SDL_IsGameController(index)) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(index)) {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (!pads_.emplace(id, pad).second) {
            SDL_GameControllerClose(pad);
            return;
        }
        // A pad with a gyroscope aims with it too, when the player asks for gyro aiming.
        if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO))
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE);
    }
}

void InputFeed::openSensors() {
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO)
            if (SDL_Sensor* s = SDL_SensorOpen(i)) sensors_.push_back(s);
    // A phone's vibrator is SDL's first haptic device that can rumble.
    if (SDL_NumHaptics() > 0)
        if (SDL_Haptic* h = SDL_HapticOpen(0)) {
            // SDL plays a simple rumble only on a device that has been initialised for it, so
            // vibrator_ is set after both checks pass and rumble needs to test nothing but the
            // pointer.
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
                vibrator_ = h;
            else
                SDL_HapticClose(h);
        }
}

// Strength is held to 0 to 1 and time to two seconds: 0.5 for 5 seconds drives both motors of
// every open pad at 32767 for 2000 ms. The vibrator takes the strength as a fraction instead.
void InputFeed::rumble(float strength, float seconds) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000);
    const auto motor = static_cast<Uint16>(s * 0xffff);
    for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, motor, motor, ms);
    if (vibrator_) SDL_HapticRumblePlay(vibrator_, s, ms);
}

// Call it before the frame's events are handled, or the mouse travel they added is lost. Touch
// devices are counted afresh each frame, so one that SDL finds later is still noticed.
void InputFeed::beginFrame(Input& input) {
    mouseDx_ = mouseDy_ = 0;
    if (SDL_GetNumTouchDevices() > 0) input.setTouchScreen();
}

namespace {

// Finger positions come as fractions of the window; the game works in drawable pixels.
void fingerAt(const SDL_TouchFingerEvent& f, Input& input) {
    SDL_Window* window = SDL_GetWindowFromID(f.windowID);
    if (!window) window = SDL_GL_GetCurrentWindow();
    int w = 0, h = 0;
    if (window) SDL_GL_GetDrawableSize(window, &w, &h);
    input.setFinger(f.fingerId, f.x * static_cast<float>(w), f.y * static_cast<float>(h));
}

}  // namespace

void InputFeed::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL repeats the key-down event while a key is held; only the first one is a press.
            if (e.key.repeat) break;
            std::string name = keyName(e.key.keysym.sym);
            if (!name.empty()) input.setKey(name, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            input.setPointer(static_cast<float>(e.motion.x) * sx_, static_cast<float>(e.motion.y) * sy_);
            // SDL copies the first finger as a mouse; the fingers themselves say what it did.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Several motion events can arrive in one frame, so their travel is summed: steps of 3
            // and 4 with sx_ at 2 make 14.
            mouseDx_ += static_cast<float>(e.motion.xrel) * sx_;
            mouseDy_ += static_cast<float>(e.motion.yrel) * sy_;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            input.setPointer(static_cast<float>(e.button.x) * sx_, static_cast<float>(e.button.y) * sy_);
            // A finger held on the look area is no held fire button; its tap still reaches the UI.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // SDL numbers the middle button before the right one, the game the other way round, so
            // SDL's right button, 3, becomes "mouse1". Other buttons give -1 and are ignored.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            if (b >= 0) input.setKey("mouse" + std::to_string(b), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
            fingerAt(e.tfinger, input);
            break;
        case SDL_FINGERUP:
            input.liftFinger(e.tfinger.fingerId);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For this event the field holds a device index; for the removal below it holds an
            // instance id.
            openController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            // A pad that is gone sends no event to centre its sticks, so its last tilt would keep
            // steering. The map is not split by pad, so the axes of other pads also read 0 until
            // they next move.
            stick_.clear();
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* name = buttonName(e.cbutton.button)) input.setKey(name, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            // A pad reports about its own axes, which are the screen's while it is held.
            if (e.csensor.sensor == SDL_SENSOR_GYRO)
                input.setGyro({e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]});
            break;
        // Readings count only from sensors that openSensors opened. The mapping is a quarter turn
        // about z: {1, 2, 3} arrives as {-2, 1, 3}.
        case SDL_SENSORUPDATE:
            // A phone reports about its upright axes; the game holds it on its side, top to the
            // left, so its x is the screen's up and its y the screen's left.
            for (SDL_Sensor* s : sensors_)
                if (SDL_SensorGetInstanceID(s) == e.sensor.which)
                    input.setGyro({-e.sensor.data[1], e.sensor.data[0], e.sensor.data[2]});
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The raw range is -32768 to 32767, so the lowest value falls just below -1 and is
            // clamped. The dead zone is left to endFrame, which applies it to the sticks but not
            // to the triggers.
            if (const char* name = axisName(e.caxis.axis))
                stick_[name] = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            break;
        default:
            break;
    }
}

// Call it after the frame's events, since it reads the keys and sticks they set. Every axis is
// written each time, so one that has come to rest goes back to 0.
void InputFeed::endFrame(Input& input) {
    // Either key of a pair counts once, so "w" and "up" together still give 1, and opposite keys
    // cancel out.
    auto key = [&](const char* a, const char* b) { return (input.isDown(a) || input.isDown(b)) ? 1.0f : 0.0f; };
    auto stick = [&](const char* name) {
        auto it = stick_.find(name);
        return it == stick_.end() ? 0.0f : it->second;
    };
    // Stick y grows downwards; forward is +y for the game.
    input.setAxis("move x", std::clamp(key("d", "right") - key("a", "left") + deadZone(stick("lx")), -1.0f, 1.0f));
    // A stick pushed fully forward reads -1, and subtracting it gives +1. With "w" held as well
    // the sum is 2, which the clamp brings back to 1.
    input.setAxis("move y", std::clamp(key("w", "up") - key("s", "down") - deadZone(stick("ly")), -1.0f, 1.0f));
    input.setAxis("look x", deadZone(stick("rx")));
    input.setAxis("look y", -deadZone(stick("ry")));
    input.setAxis("pad lt", std::max(0.0f, stick("lt")));
    input.setAxis("pad rt", std::max(0.0f, stick("rt")));
    // Mouse travel has its own axes and no clamp, because it is a distance covered in this frame,
    // while the look axes hold a stick's position.
    input.setAxis("mouse dx", mouseDx_);
    input.setAxis("mouse dy", mouseDy_);
}

}  // namespace engine::render
