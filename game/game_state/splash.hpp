#pragma once
// The start-up screen's controller. On its first frame: records the ad consent, starts
// the ad service, keeps the screen awake, asks for the main menu 3 s later (on screen
// about 4 s after start, behind the loading panel for the last second) and starts the
// analytics client's dependency check.

#include "engine/component.hpp"
#include "engine/handle.hpp"

namespace game {

class Splash : public engine::Script {
    ENGINE_KIND(Splash)
public:
    static constexpr double kMainMenuAfter = 3;

    // The splash object that carries the ad service's consent component.
    engine::Ref<engine::SceneObject> userConsent;

    void LoadMainMenu();

protected:
    void onFirstFrame() override;
};

}  // namespace game
