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

float within(float v, float lo, float hi, float otherwise) { return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise; }

int frameRateCap(int v) { return v <= 0 ? 0 : std::clamp(v, kMinFrameRateCap, kMaxFrameRateCap); }

}  // namespace

engine::Preferences readPreferences(platform::SettingsStore& store) {
    const engine::Preferences d;
    engine::Preferences p;
    p.lookSensitivity = within(store.getFloat(keys::LookSensitivity, d.lookSensitivity), kMinLookSensitivity,
                               kMaxLookSensitivity, d.lookSensitivity);
    p.invertY = store.getInt(keys::InvertY, 0) == 1;
    p.fieldOfView = within(store.getFloat(keys::FieldOfView, d.fieldOfView), kMinFieldOfView, kMaxFieldOfView, d.fieldOfView);
    p.frameRateCap = frameRateCap(store.getInt(keys::FrameRateCap, d.frameRateCap));
    return p;
}

void writePreferences(platform::SettingsStore& store, const engine::Preferences& p) {
    store.setFloat(keys::LookSensitivity, p.lookSensitivity);
    store.setInt(keys::InvertY, p.invertY ? 1 : 0);
    store.setFloat(keys::FieldOfView, p.fieldOfView);
    store.setInt(keys::FrameRateCap, p.frameRateCap);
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
    engine::Preferences& p = gm->preferences;
    if (lookSlider) p.lookSensitivity = within(lookSlider->value(), kMinLookSensitivity, kMaxLookSensitivity, 1);
    if (fieldOfViewSlider) p.fieldOfView = within(fieldOfViewSlider->value(), kMinFieldOfView, kMaxFieldOfView, 60);
    if (frameRateSlider) {
        const int cap = static_cast<int>(std::lround(within(frameRateSlider->value(), 0, kMaxFrameRateCap + 1, 60)));
        p.frameRateCap = cap > kMaxFrameRateCap ? 0 : frameRateCap(cap);
    }
    if (invertToggle) p.invertY = invertToggle->isOn();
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
