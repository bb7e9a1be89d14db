#pragma once
// The script of the animated sequences: the "Starting CutScene" and "Ending CutScene"
// scenes, and the intro animations inside "Game Play" that keep the player's hands off
// the controls until they end. It sets itself up on its first frame and otherwise only
// answers its animation's events and the skip button; it never touches the time scale.
// The agent, when it carries a Model, is shown as the character chosen on the character
// screen (fps::ChosenCharacter): the player sees themselves in the cut scenes.

#include <string>

#include "engine/anim/animator.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/scene_object.hpp"

namespace engine {
class TypeRegistry;
}

namespace game {

class CutSceneManager : public engine::Script {
    ENGINE_KIND(CutSceneManager)
public:
    engine::Ref<engine::SceneObject> agent;  // the player, in the scenes and the intros
    engine::Ref<engine::SceneObject> hostage;
    engine::Ref<engine::SceneObject> hostage1;  // placed by the scenes; not used here
    engine::Ref<engine::SceneObject> hostage2;
    engine::Ref<engine::anim::Animator> heliAnim;  // bool "fly"

    // Animation events and the skip button.
    void AnimationCompleted();  // end of the starting cut scene: on to the mission
    void Skip();                // to the weapon screen
    void InactiveObj();         // intro over: input back, this object off
    void UpLiftDoorsClose();    // the same, raised by the lift intros
    void EnableAgentAndHostage();
    void FlyHeli();
    void LoadMainMenu();  // end of the ending cut scene

    // The model that shows the chosen character: "player_ghost" or "player_viper".
    static std::string agentAsset(engine::World& world);

protected:
    void onFirstFrame() override;

private:
    void dressAgent();
};

// CutSceneManager with the animation kinds its scenes use.
void registerCutSceneKinds(engine::TypeRegistry& types);

}  // namespace game
