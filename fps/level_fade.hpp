#pragma once
// The level fade: on the player's death it shows its fade object and turns its image
// black over fadeTime, then calls LevelFail on the mission controller and hides the fade
// object 1 s later. Its waits count scaled time.

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"

namespace engine::ui {
class Image;
}

namespace fps {

class LevelFade : public engine::Script {
    ENGINE_KIND(LevelFade)
public:
    engine::Ref<engine::SceneObject> fadeObject;  // carries the Image; empty: this object
    float fadeTime = 2;
    float hideAfter = 1;  // seconds after LevelFail
    // Set by code.
    float alpha = 0;
    bool fading = false;

    void FadeOut();
    void HideFade();

private:
    void setAlpha(float a);
    engine::Routine fadeOut();
    engine::SceneObject& target();
    engine::ui::Image* image();
};

}  // namespace fps
