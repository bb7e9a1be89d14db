/*
 * Carries the player's preferences between the settings store, the game-state object and the
 * settings panel. Numbers from the store and from the controls both pass through withinRanges, so
 * neither source brings in one outside the player's choices. When the panel opens, onActivate
 * fills the controls from GameManager's preferences and starts listening; a moved control then
 * runs changed(), which updates those preferences, the value labels and the store together. The
 * touch layout goes its own way: loaded with the rest, but checked by readTouchLayout and written
 * by writeTouchLayout.
 */
#include "game/game_state/player_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/describe.hpp"
#include "engine/log.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "platform/settings_store.hpp"

namespace game {

namespace {

// The finite test comes first because std::clamp hands NaN back unchanged. Infinity also gives the
// default, not the nearest end: a look sensitivity of 5 becomes 3, an infinite one the default.
float within(float v, float lo, float hi, float otherwise) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
}

// One reading of every source, stored or slid: a value outside what a player can choose
// reads as the nearest choice, NaN as the default.
engine::Preferences withinRanges(engine::Preferences p) {
    const engine::Preferences d;
    p.lookSensitivity = within(p.lookSensitivity, kMinLookSensitivity, kMaxLookSensitivity, d.lookSensitivity);
    p.fieldOfView = within(p.fieldOfView, kMinFieldOfView, kMaxFieldOfView, d.fieldOfView);
    // Zero and below are taken out before the clamp, which would otherwise turn "no cap" into 30.
    // So -5 gives 0, 10 gives 30 and 200 gives 120.
    p.frameRateCap = p.frameRateCap <= 0 ? 0 : std::clamp(p.frameRateCap, kMinFrameRateCap, kMaxFrameRateCap);
    p.scopedLookSensitivity =
        within(p.scopedLookSensitivity, kMinLookSensitivity, kMaxLookSensitivity, d.scopedLookSensitivity);
    p.aimAssist = within(p.aimAssist, 0, 1, d.aimAssist);
    p.gyroSensitivity = within(p.gyroSensitivity, kMinLookSensitivity, kMaxLookSensitivity, d.gyroSensitivity);
    p.lookAcceleration = within(p.lookAcceleration, 0, 1, d.lookAcceleration);
    return p;
}

// In the order of the values array in writeTouchLayout, and spelled as readTouchLayout spells
// them; a change on one side alone loses the saved places.
constexpr const char* kPlaceParts[] = {"X", "Y", "Size"};

}  // namespace

// The control's engine name is part of the key, so renaming a control leaves its saved place under
// the old key, and the whole custom layout is then refused as incomplete.
std::string touchPlaceKey(engine::TouchControlId control, std::string_view part) {
    return "Player Touch " + std::string(engine::touchControlName(control)) + " " + std::string(part);
}

engine::Preferences readPreferences(platform::SettingsStore& store, engine::Log* log) {
    const engine::Preferences d;
    // The list fills engine::Preferences by position, so it must follow the order in which that
    // struct declares its fields; two floats swapped here would still compile.
    engine::Preferences p = withinRanges(
        {store.getFloat(keys::LookSensitivity, d.lookSensitivity), store.getInt(keys::InvertY, 0) == 1,
         store.getFloat(keys::FieldOfView, d.fieldOfView), store.getInt(keys::FrameRateCap, d.frameRateCap),
         store.getFloat(keys::ScopedLookSensitivity, d.scopedLookSensitivity),
         store.getFloat(keys::AimAssist, d.aimAssist), store.getInt(keys::GyroAim, 0) == 1,
         store.getFloat(keys::GyroSensitivity, d.gyroSensitivity), store.getInt(keys::Haptics, 1) != 0,
         readTouchLayout(store, log), store.getFloat(keys::LookAcceleration, d.lookAcceleration)});
    return p;
}

engine::TouchLayout readTouchLayout(platform::SettingsStore& store, engine::Log* log) {
    // Without the flag the place keys are not looked at, so leftovers from an earlier custom
    // layout do no harm and log nothing.
    if (store.getInt(keys::TouchLayoutCustom, 0) != 1) return {};
    engine::TouchLayout layout;
    layout.custom = true;
    for (std::size_t i = 0; i < engine::kTouchControlCount; ++i) {
        const auto id = static_cast<engine::TouchControlId>(i);
        engine::TouchPlace& p = layout[id];
        // A missing key reads as no number, so half a layout is refused like a broken one.
        constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
        p = {store.getFloat(touchPlaceKey(id, "X"), kNone), store.getFloat(touchPlaceKey(id, "Y"), kNone),
             store.getFloat(touchPlaceKey(id, "Size"), kNone)};
    }
    // One unusable place drops the whole layout, so the player never gets a mix of own and
    // standard places.
    if (auto fault = layout.fault()) {
        if (log) log->info("the stored touch layout is not used (" + *fault + "); the standard layout stands");
        return {};
    }
    return layout;
}

void writeTouchLayout(platform::SettingsStore& store, const engine::TouchLayout& layout) {
    // All the places or none: a crash halfway must not leave half a layout.
    platform::SettingsTransaction transaction(store);
    store.setInt(keys::TouchLayoutCustom, layout.custom ? 1 : 0);
    // Going back to the standard layout changes only the flag; the old place keys stay in the
    // store unread.
    if (!layout.custom) return;
    for (std::size_t i = 0; i < engine::kTouchControlCount; ++i) {
        const auto id = static_cast<engine::TouchControlId>(i);
        const float values[] = {layout[id].x, layout[id].y, layout[id].size};
        for (int k = 0; k < 3; ++k) store.setFloat(touchPlaceKey(id, kPlaceParts[k]), values[k]);
    }
}

// Headphones are not part of engine::Preferences, so neither the panel nor writePreferences
// touches this key.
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

// Stores the values as given; changed() has already brought them into range. Switches are written
// as strictly 1 or 0, which suits both tests in readPreferences: equal to 1 for invert and gyro,
// not 0 for haptics.
void writePreferences(platform::SettingsStore& store, const engine::Preferences& p) {
    store.setFloat(keys::LookSensitivity, p.lookSensitivity);
    store.setInt(keys::InvertY, p.invertY ? 1 : 0);
    store.setFloat(keys::FieldOfView, p.fieldOfView);
    store.setInt(keys::FrameRateCap, p.frameRateCap);
    store.setFloat(keys::ScopedLookSensitivity, p.scopedLookSensitivity);
    store.setFloat(keys::AimAssist, p.aimAssist);
    store.setInt(keys::GyroAim, p.gyroAim ? 1 : 0);
    store.setFloat(keys::GyroSensitivity, p.gyroSensitivity);
    store.setInt(keys::Haptics, p.haptics ? 1 : 0);
    store.setFloat(keys::LookAcceleration, p.lookAcceleration);
}

ENGINE_DEFINE_KIND(PlayerSettings)

void PlayerSettings::describe(engine::TypeBuilder<PlayerSettings>& t) {
    t.field("lookSlider", &PlayerSettings::lookSlider)
        .field("fieldOfViewSlider", &PlayerSettings::fieldOfViewSlider)
        .field("frameRateSlider", &PlayerSettings::frameRateSlider)
        .field("invertToggle", &PlayerSettings::invertToggle)
        .field("lookText", &PlayerSettings::lookText)
        .field("fieldOfViewText", &PlayerSettings::fieldOfViewText)
        .field("frameRateText", &PlayerSettings::frameRateText)
        .field("aimAssistSlider", &PlayerSettings::aimAssistSlider)
        .field("scopedLookSlider", &PlayerSettings::scopedLookSlider)
        .field("gyroToggle", &PlayerSettings::gyroToggle)
        .field("gyroSlider", &PlayerSettings::gyroSlider)
        .field("hapticsToggle", &PlayerSettings::hapticsToggle)
        .field("lookAccelerationToggle", &PlayerSettings::lookAccelerationToggle)
        .field("aimAssistText", &PlayerSettings::aimAssistText)
        .field("scopedLookText", &PlayerSettings::scopedLookText)
        .field("gyroText", &PlayerSettings::gyroText);
}

// An entry is null where the panel lacks that control, so callers test each one. A new slider must
// be added here too, or moving it would not run changed().
std::vector<engine::ui::Slider*> PlayerSettings::sliders() const {
    return {lookSlider.get(),      fieldOfViewSlider.get(), frameRateSlider.get(),
            aimAssistSlider.get(), scopedLookSlider.get(),  gyroSlider.get()};
}

std::vector<engine::ui::Toggle*> PlayerSettings::toggles() const {
    return {invertToggle.get(), gyroToggle.get(), hapticsToggle.get(), lookAccelerationToggle.get()};
}

// Values go in without notifying and before the listeners are attached: changed() reads every
// control, so a call halfway through would save the ones not yet filled. Without a manager the
// panel stays unfilled and deaf until it is next activated.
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
    if (aimAssistSlider) aimAssistSlider->setValueWithoutNotify(p.aimAssist);
    if (scopedLookSlider) scopedLookSlider->setValueWithoutNotify(p.scopedLookSensitivity);
    if (gyroToggle) gyroToggle->setIsOnWithoutNotify(p.gyroAim);
    if (gyroSlider) gyroSlider->setValueWithoutNotify(p.gyroSensitivity);
    if (hapticsToggle) hapticsToggle->setIsOnWithoutNotify(p.haptics);
    // Any strength above 0 shows as on. A stored 0.4 survives changes to other controls, but
    // switching off saves 0, so switching on again gives 1.
    if (lookAccelerationToggle) lookAccelerationToggle->setIsOnWithoutNotify(p.lookAcceleration > 0);
    showValues(p);
    for (engine::ui::Slider* s : sliders())
        if (s) s->addListener([this](float) { changed(); });
    for (engine::ui::Toggle* t : toggles())
        if (t) t->addListener([this](bool) { changed(); });
}

// Undoes the listening started in onActivate; otherwise each reopening would add another set and
// one move would run changed() several times.
void PlayerSettings::onDeactivate() {
    for (engine::ui::Slider* s : sliders())
        if (s) s->removeAllListeners();
    for (engine::ui::Toggle* t : toggles())
        if (t) t->removeAllListeners();
}

// Reads back every control, whichever one moved. It starts from a copy of the current preferences,
// so the touch layout and any setting whose control is missing keep their values.
void PlayerSettings::changed() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    engine::Preferences p = gm->preferences;
    if (lookSlider) p.lookSensitivity = lookSlider->value();
    if (fieldOfViewSlider) p.fieldOfView = fieldOfViewSlider->value();
    if (frameRateSlider) {
        const float v = frameRateSlider->value();
        // Everything above 120 means no cap, so 121 and even 120.4 give 0, while 59.6 rounds to
        // 60. The finite test keeps NaN away from lround, whose result for it is unspecified.
        p.frameRateCap = !std::isfinite(v) || v > kMaxFrameRateCap ? 0 : static_cast<int>(std::lround(v));
    }
    if (invertToggle) p.invertY = invertToggle->isOn();
    if (aimAssistSlider) p.aimAssist = aimAssistSlider->value();
    if (scopedLookSlider) p.scopedLookSensitivity = scopedLookSlider->value();
    if (gyroToggle) p.gyroAim = gyroToggle->isOn();
    if (gyroSlider) p.gyroSensitivity = gyroSlider->value();
    if (hapticsToggle) p.haptics = hapticsToggle->isOn();
    // Turned on it is full strength, unless a strength was stored before; off is off.
    if (lookAccelerationToggle)
        p.lookAcceleration = !lookAccelerationToggle->isOn() ? 0.0f
                             : p.lookAcceleration > 0        ? p.lookAcceleration
                                                             : 1.0f;
    // The manager, the labels and the store all get the same corrected copy. The sliders are not
    // moved back: one standing at 5 for look sensitivity would show "3.0x" beside it.
    p = gm->preferences = withinRanges(p);
    showValues(p);
    writePreferences(world().services().get<platform::SettingsStore>(), p);
}

namespace {

// Rounds to one decimal, so 1.26 reads "1.3x"; snprintf cuts off anything longer than the buffer.
std::string times(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(v));
    return text;
}

}  // namespace

void PlayerSettings::showValues(const engine::Preferences& p) {
    if (lookText) lookText->text = times(p.lookSensitivity);
    if (scopedLookText) scopedLookText->text = times(p.scopedLookSensitivity);
    if (gyroText) gyroText->text = times(p.gyroSensitivity);
    // The share is shown as a whole percentage: 0.456 reads "46%".
    if (aimAssistText)
        aimAssistText->text = p.aimAssist <= 0 ? "Off" : std::to_string(std::lround(p.aimAssist * 100)) + "%";
    if (fieldOfViewText) fieldOfViewText->text = std::to_string(std::lround(p.fieldOfView)) + "\u00b0";
    // Testing for exactly 0 is enough, because withinRanges has turned negative caps into 0.
    if (frameRateText) frameRateText->text = p.frameRateCap == 0 ? "No cap" : std::to_string(p.frameRateCap) + " fps";
}

}  // namespace game
