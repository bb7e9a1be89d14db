#pragma once
// What every menu screen carries: the energy bar with its n/10 label, the coins label,
// the settings panel with the music and sound sliders and their icons, a close action
// for panels and, on the screens that have one, the back action bound to the back key.
//
// The four screen controllers derive from MenuScreen; scene controls that belong to no
// one screen (the shared templates) call these operations by the kind "MenuScreen".
// Screens hold no game state: energy, coins and the audio levels live in GameManager.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"

namespace engine::ui {
class Image;
class Label;
class Slider;
}  // namespace engine::ui

namespace game {

class GameManager;

class MenuScreen : public engine::Script {
    ENGINE_KIND(MenuScreen)
public:
    // Its children, in order, are the energy segments; the layout has them hidden.
    engine::Ref<engine::SceneObject> barsParent;
    engine::Ref<engine::ui::Label> energyBarText;
    engine::Ref<engine::ui::Label> currencyText;
    engine::Ref<engine::SceneObject> settingPannel;
    engine::Ref<engine::ui::Slider> musicSlider;
    engine::Ref<engine::ui::Slider> soundSlider;
    engine::Ref<engine::ui::Image> musicImage;
    engine::Ref<engine::ui::Image> soundImage;
    // Picture names for a non-zero level and for level 0.
    std::string musicOn;
    std::string musicOff;
    std::string soundOn;
    std::string soundOff;

    void EneryBarObjHandler();
    void CheckSoundOnStarting();
    void Setting();
    void MusicSliderFun();
    void SoundSliderFun();
    void InactiveObj(engine::SceneObject* obj);

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

    // The screen's back action; the back key calls it every frame it is held down.
    virtual bool hasBackAction() const { return false; }
    virtual void backAction() {}

    // The game-state object; throws (the step is logged) when the splash never made one.
    GameManager& manager() const;
    // currencyText from GameManager.Money, in the players' number form.
    void showCoins();
    // Hides the loading panel the scene change left on screen.
    void hideLoading();

private:
    void applySlider(engine::ui::Slider* slider, float& level, engine::ui::Image* icon, const std::string& on,
                     const std::string& off);
};

}  // namespace game
