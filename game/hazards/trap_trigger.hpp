#pragma once
// The hostage mission's two zones, told apart by their object's name: "Trigger" springs
// the trap (wall, torch, dark), "Hostage" is the rescue that completes the mission.
// And a weapon lying in a mission that completes it when the player walks into it.

#include "engine/anim/animator.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"

namespace game::hazards {

class TrapTrigger : public engine::Script {
    ENGINE_KIND(TrapTrigger)
public:
    static constexpr int kHostageMission = 17;
    static constexpr double kRescueDelay = 4;

    engine::Ref<engine::SceneObject> wallObj;
    engine::Color dard{0.05f, 0.05f, 0.08f, 1};
    engine::Color bright{0.38f, 0.4f, 0.45f, 1};
    engine::Ref<engine::anim::Animator> anim;

    void LoadLevel();

protected:
    void onTriggerEnter(engine::SceneObject& other) override;
};

class AutoWeaponPickup : public engine::Script {
    ENGINE_KIND(AutoWeaponPickup)
public:
    static constexpr double kCompleteDelay = 1;

    engine::Ref<engine::Component> weaponToPickUp;
    engine::Ref<engine::SceneObject> pickupGun;

protected:
    void onTriggerEnter(engine::SceneObject& other) override;

private:
    engine::Routine levelComplete();
};

}  // namespace game::hazards
