/*
 * Supplies the widgets and behaviour the menu screens share, with GameManager as the single source
 * of energy, coins and audio levels. Display methods copy those values into whichever widgets the
 * layout assigned and skip the rest. Slider changes travel the other way: a listener added in
 * onActivate calls the slider's method, and applySlider passes the value to the audio system, the
 * GameManager level and the icon. Activation and deactivation must stay paired, because each
 * activation adds listeners.
 */
#include "game/menus/menu_screen.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/slider.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"

namespace game {

ENGINE_DEFINE_KIND(MenuScreen)

void MenuScreen::describe(engine::TypeBuilder<MenuScreen>& t) {
    t.field("barsParent", &MenuScreen::barsParent)
        .field("energyBarText", &MenuScreen::energyBarText)
        .field("currencyText", &MenuScreen::currencyText)
        .field("settingPannel", &MenuScreen::settingPannel)
        .field("musicSlider", &MenuScreen::musicSlider)
        .field("soundSlider", &MenuScreen::soundSlider)
        .field("musicImage", &MenuScreen::musicImage)
        .field("soundImage", &MenuScreen::soundImage)
        .field("musicOn", &MenuScreen::musicOn)
        .field("musicOff", &MenuScreen::musicOff)
        .field("soundOn", &MenuScreen::soundOn)
        .field("soundOff", &MenuScreen::soundOff)
        .operation("EneryBarObjHandler", &MenuScreen::EneryBarObjHandler)
        .operation("CheckSoundOnStarting", &MenuScreen::CheckSoundOnStarting)
        .operation("Setting", &MenuScreen::Setting)
        .operation("MusicSliderFun", &MenuScreen::MusicSliderFun)
        .operation("SoundSliderFun", &MenuScreen::SoundSliderFun)
        .operation("InactiveObj", &MenuScreen::InactiveObj);
}

// Throws instead of returning null, so callers use the reference without a check.
GameManager& MenuScreen::manager() const {
    GameManager* gm = GameManager::Instance();
    if (!gm) throw std::logic_error(kindName() + " needs the game-state object, which the splash scene creates");
    return *gm;
}

void MenuScreen::showCoins() {
    if (currencyText) currencyText->setNumber(manager().Money());
}

void MenuScreen::hideLoading() { manager().InActiveLoading(); }

void MenuScreen::EneryBarObjHandler() {
    const int energy = manager().GettingEnery();
    if (barsParent) {
        // More energy than segments fills the bar; nothing reads past its last child.
        const int lit = std::min(energy, barsParent->childCount());
        // Segments are only switched on, never off, which relies on the layout starting with them
        // hidden. With 10 segments, an energy of 3 lights children 0 to 2, and 12 lights all ten
        // while the label reads 12/10. Zero or less lights none.
        for (int i = 0; i < lit; ++i) barsParent->child(i)->setActive(true);
    }
    if (energyBarText) energyBarText->text = std::to_string(energy) + "/10";
}

namespace {

void showIcon(engine::ui::Image* icon, float level, const std::string& on, const std::string& off) {
    // Only an exact 0 counts as off: a level of 0.01 still shows the on picture.
    if (icon) icon->setPicture(level != 0 ? on : off);
}

}  // namespace

void MenuScreen::CheckSoundOnStarting() {
    GameManager& gm = manager();
    showIcon(musicImage.get(), gm.musicIntensity, musicOn, musicOff);
    showIcon(soundImage.get(), gm.soundIntensity, soundOn, soundOff);
}

void MenuScreen::Setting() {
    if (settingPannel) settingPannel->setActive(true);
    GameManager& gm = manager();
    // Setting a value the slider already has raises nothing, so the volume stays.
    if (musicSlider) musicSlider->setValue(gm.musicIntensity);
    if (soundSlider) soundSlider->setValue(gm.soundIntensity);
}

void MenuScreen::applySlider(engine::ui::Slider* slider, float& level, engine::ui::Image* icon, const std::string& on,
                             const std::string& off) {
    // With no slider there is no value to apply, so volume, level and icon all stay as they are.
    if (!slider) return;
    const float v = slider->value();
    // Both sliders drive the one master volume: the slider moved last decides it.
    if (auto* audio = engine::audio::AudioSystem::of(world())) audio->setListenerVolume(v);
    // The reference leads to the GameManager field the caller passed, so the new level is there
    // for the next screen to read.
    level = v;
    showIcon(icon, v, on, off);
}

void MenuScreen::MusicSliderFun() {
    // manager() is evaluated before applySlider checks the slider, so a missing game-state object
    // throws here even when no slider is assigned.
    applySlider(musicSlider.get(), manager().musicIntensity, musicImage.get(), musicOn, musicOff);
}

void MenuScreen::SoundSliderFun() {
    applySlider(soundSlider.get(), manager().soundIntensity, soundImage.get(), soundOn, soundOff);
}

void MenuScreen::InactiveObj(engine::SceneObject* obj) {
    if (obj) obj->setActive(false);
}

void MenuScreen::onActivate() {
    // The listener ignores the value it is given, since applySlider reads the slider itself. It
    // captures this, so it must be removed before the screen goes away.
    if (musicSlider) musicSlider->addListener([this](float) { MusicSliderFun(); });
    if (soundSlider) soundSlider->addListener([this](float) { SoundSliderFun(); });
}

void MenuScreen::onDeactivate() {
    // Every listener added at run time goes, so a screen shown again has exactly one each;
    // targets wired in the layout stay.
    if (musicSlider) musicSlider->removeAllListeners();
    if (soundSlider) soundSlider->removeAllListeners();
}

// A screen that overrides onFrame has to call this one, or its back key stops working.
void MenuScreen::onFrame() {
    // Held, not pressed: every frame the key is down calls the back action again.
    if (hasBackAction() && world().input().backHeld()) backAction();
}

}  // namespace game
