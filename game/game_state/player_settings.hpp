#pragma once
// The player's preferences in the settings store, under keys of their own (a "Player "
// prefix no game key has), and the settings panel's controls for them.

#include <string_view>

#include "engine/audio/backend.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/preferences.hpp"

namespace platform {
class SettingsStore;
}
namespace engine::ui {
class Label;
class Slider;
class Toggle;
}  // namespace engine::ui

namespace game {

namespace keys {
inline constexpr std::string_view LookSensitivity = "Player Look Sensitivity";
inline constexpr std::string_view InvertY = "Player Invert Y";
inline constexpr std::string_view FieldOfView = "Player Field Of View";
inline constexpr std::string_view FrameRateCap = "Player Frame Rate Cap";
inline constexpr std::string_view ScopedLookSensitivity = "Player Scoped Look Sensitivity";
inline constexpr std::string_view AimAssist = "Player Aim Assist";
// Headphone rendering of the sound: 0 as the device decides, 1 off, 2 on.
inline constexpr std::string_view Headphones = "Player Headphones";
}  // namespace keys

// The ranges a player can choose from; a stored value outside them (a hand edit) reads as
// the nearest one, NaN as the default.
inline constexpr float kMinLookSensitivity = 0.2f, kMaxLookSensitivity = 3;
inline constexpr float kMinFieldOfView = 45, kMaxFieldOfView = 90;
inline constexpr int kMinFrameRateCap = 30, kMaxFrameRateCap = 120;  // or 0, no cap

engine::Preferences readPreferences(platform::SettingsStore& store);
void writePreferences(platform::SettingsStore& store, const engine::Preferences& preferences);

// On the settings panel: shows the game-state object's preferences on its controls and
// saves each change. The frame-rate slider's top end means no cap.
// The stored headphone setting; anything but 1 or 2 leaves it to the device.
engine::audio::Hrtf readHeadphones(platform::SettingsStore& store);

class PlayerSettings : public engine::Script {
    ENGINE_KIND(PlayerSettings)
public:
    engine::Ref<engine::ui::Slider> lookSlider;
    engine::Ref<engine::ui::Slider> fieldOfViewSlider;
    engine::Ref<engine::ui::Slider> frameRateSlider;
    engine::Ref<engine::ui::Toggle> invertToggle;
    // Each slider's value as the player reads it: "1.5x", "75°", "60 fps" or "No cap".
    engine::Ref<engine::ui::Label> lookText;
    engine::Ref<engine::ui::Label> fieldOfViewText;
    engine::Ref<engine::ui::Label> frameRateText;

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void changed();
    void showValues(const engine::Preferences& p);
};

}  // namespace game
