#include "game/game_state/player_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/describe.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "platform/settings_store.hpp"

namespace game {

namespace {

float within(float v, float lo, float hi, float otherwise) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
}

// One reading of every source, stored or slid: a value outside what a player can choose
// reads as the nearest choice, NaN as the default.
engine::Preferences withinRanges(engine::Preferences p) {
    const engine::Preferences d;
    p.lookSensitivity = within(p.lookSensitivity, kMinLookSensitivity, kMaxLookSensitivity, d.lookSensitivity);
    p.fieldOfView = within(p.fieldOfView, kMinFieldOfView, kMaxFieldOfView, d.fieldOfView);
    p.frameRateCap = p.frameRateCap <= 0 ? 0 : std::clamp(p.frameRateCap, kMinFrameRateCap, kMaxFrameRateCap);
    p.scopedLookSensitivity =
        within(p.scopedLookSensitivity, kMinLookSensitivity, kMaxLookSensitivity, d.scopedLookSensitivity);
    p.aimAssist = within(p.aimAssist, 0, 1, d.aimAssist);
    return p;
}

}  // namespace

engine::Preferences readPreferences(platform::SettingsStore& store) {
    const engine::Preferences d;
    return withinRanges({store.getFloat(keys::LookSensitivity, d.lookSensitivity), store.getInt(keys::InvertY, 0) == 1,
                         store.getFloat(keys::FieldOfView, d.fieldOfView),
                         store.getInt(keys::FrameRateCap, d.frameRateCap),
                         store.getFloat(keys::ScopedLookSensitivity, d.scopedLookSensitivity),
                         store.getFloat(keys::AimAssist, d.aimAssist)});
}

engine::audio::Hrtf readHeadphones(platform::SettingsStore& store) {
    switch (store.getInt(keys::Headphones, 0)) {
        case 1:
            return engine::audio::Hrtf::Off;
        case 2:
            return engine::audio::Hrtf::On;
        default:
            return engine::audio::Hrtf::Auto;
    }
}

void writePreferences(platform::SettingsStore& store, const engine::Preferences& p) {
    store.setFloat(keys::LookSensitivity, p.lookSensitivity);
    store.setInt(keys::InvertY, p.invertY ? 1 : 0);
    store.setFloat(keys::FieldOfView, p.fieldOfView);
    store.setInt(keys::FrameRateCap, p.frameRateCap);
    store.setFloat(keys::ScopedLookSensitivity, p.scopedLookSensitivity);
    store.setFloat(keys::AimAssist, p.aimAssist);
}

ENGINE_DEFINE_KIND(PlayerSettings)

void PlayerSettings::describe(engine::TypeBuilder<PlayerSettings>& t) {
    t.field("lookSlider", &PlayerSettings::lookSlider)
        .field("fieldOfViewSlider", &PlayerSettings::fieldOfViewSlider)
        .field("frameRateSlider", &PlayerSettings::frameRateSlider)
        .field("invertToggle", &PlayerSettings::invertToggle)
        .field("lookText", &PlayerSettings::lookText)
        .field("fieldOfViewText", &PlayerSettings::fieldOfViewText)
        .field("frameRateText", &PlayerSettings::frameRateText);
}

void PlayerSettings::onActivate() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const engine::Preferences& p = gm->preferences;
    // One past the top of the frame-rate slider stands for no cap.
    if (lookSlider) lookSlider->setValueWithoutNotify(p.lookSensitivity);
    if (fieldOfViewSlider) fieldOfViewSlider->setValueWithoutNotify(p.fieldOfView);
    if (frameRateSlider)
        frameRateSlider->setValueWithoutNotify(p.frameRateCap == 0 ? static_cast<float>(kMaxFrameRateCap + 1)
                                                                   : static_cast<float>(p.frameRateCap));
    if (invertToggle) invertToggle->setIsOnWithoutNotify(p.invertY);
    showValues(p);
    for (engine::ui::Slider* s : {lookSlider.get(), fieldOfViewSlider.get(), frameRateSlider.get()})
        if (s) s->addListener([this](float) { changed(); });
    if (invertToggle) invertToggle->addListener([this](bool) { changed(); });
}

void PlayerSettings::onDeactivate() {
    for (engine::ui::Slider* s : {lookSlider.get(), fieldOfViewSlider.get(), frameRateSlider.get()})
        if (s) s->removeAllListeners();
    if (invertToggle) invertToggle->removeAllListeners();
}

void PlayerSettings::changed() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    engine::Preferences p = gm->preferences;
    if (lookSlider) p.lookSensitivity = lookSlider->value();
    if (fieldOfViewSlider) p.fieldOfView = fieldOfViewSlider->value();
    if (frameRateSlider) {
        const float v = frameRateSlider->value();
        p.frameRateCap = !std::isfinite(v) || v > kMaxFrameRateCap ? 0 : static_cast<int>(std::lround(v));
    }
    if (invertToggle) p.invertY = invertToggle->isOn();
    p = gm->preferences = withinRanges(p);
    showValues(p);
    writePreferences(world().services().get<platform::SettingsStore>(), p);
}

void PlayerSettings::showValues(const engine::Preferences& p) {
    if (lookText) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(p.lookSensitivity));
        lookText->text = text;
    }
    if (fieldOfViewText) fieldOfViewText->text = std::to_string(std::lround(p.fieldOfView)) + "\u00b0";
    if (frameRateText) frameRateText->text = p.frameRateCap == 0 ? "No cap" : std::to_string(p.frameRateCap) + " fps";
}

}  // namespace game
