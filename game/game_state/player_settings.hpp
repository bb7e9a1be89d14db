#pragma once
// The player's preferences in the settings store, under keys of their own (a "Player "
// prefix no game key has), and the settings panel's controls for them.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/backend.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/preferences.hpp"

namespace engine {
class Log;
}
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
inline constexpr std::string_view GyroAim = "Player Gyro Aim";  // 1 on, anything else off
inline constexpr std::string_view GyroSensitivity = "Player Gyro Sensitivity";
inline constexpr std::string_view Haptics = "Player Haptics";  // 0 off, anything else on
inline constexpr std::string_view LookAcceleration = "Player Look Acceleration";
// 1 when the player has placed the touch controls; each control's place under
// "Player Touch " + its name + " X", " Y" and " Size" (touchPlaceKey).
inline constexpr std::string_view TouchLayoutCustom = "Player Touch Layout";
// Headphone rendering of the sound: 0 as the device decides, 1 off, 2 on.
inline constexpr std::string_view Headphones = "Player Headphones";
}  // namespace keys

// The ranges a player can choose from; a stored value outside them (a hand edit) reads as
// the nearest one, NaN as the default.
inline constexpr float kMinLookSensitivity = 0.2f, kMaxLookSensitivity = 3;
inline constexpr float kMinFieldOfView = 45, kMaxFieldOfView = 90;
inline constexpr int kMinFrameRateCap = 30, kMaxFrameRateCap = 120;  // or 0, no cap

std::string touchPlaceKey(engine::TouchControlId control, std::string_view part);  // part "X", "Y" or "Size"

// A stored touch layout that cannot be used reads as the standard one, said once on `log`.
engine::Preferences readPreferences(platform::SettingsStore& store, engine::Log* log = nullptr);
// Everything but the touch layout, which only the layout editor changes (writeTouchLayout).
void writePreferences(platform::SettingsStore& store, const engine::Preferences& preferences);
engine::TouchLayout readTouchLayout(platform::SettingsStore& store, engine::Log* log = nullptr);
void writeTouchLayout(platform::SettingsStore& store, const engine::TouchLayout& layout);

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
    engine::Ref<engine::ui::Slider> aimAssistSlider;
    engine::Ref<engine::ui::Slider> scopedLookSlider;
    engine::Ref<engine::ui::Toggle> gyroToggle;
    engine::Ref<engine::ui::Slider> gyroSlider;
    engine::Ref<engine::ui::Toggle> hapticsToggle;
    engine::Ref<engine::ui::Toggle> lookAccelerationToggle;  // on: full acceleration
    // Each slider's value as the player reads it: "1.5x", "75°", "60 fps" or "No cap",
    // "50%" or "Off".
    engine::Ref<engine::ui::Label> lookText;
    engine::Ref<engine::ui::Label> fieldOfViewText;
    engine::Ref<engine::ui::Label> frameRateText;
    engine::Ref<engine::ui::Label> aimAssistText;
    engine::Ref<engine::ui::Label> scopedLookText;
    engine::Ref<engine::ui::Label> gyroText;

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    std::vector<engine::ui::Slider*> sliders() const;
    std::vector<engine::ui::Toggle*> toggles() const;
    void changed();
    void showValues(const engine::Preferences& p);
};

}  // namespace game
