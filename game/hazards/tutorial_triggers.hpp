#pragma once
// First-time hints that freeze the mission, and the zone that opens a ledge climb.

#include "engine/component.hpp"
#include "engine/physics/collider.hpp"

namespace game::hazards {

// The health hint: shows whenever its panel becomes active, until dismissed once.
class HealthFTU : public engine::Script {
    ENGINE_KIND(HealthFTU)
public:
    void disableHealthFTU();

protected:
    void onActivate() override;

private:
    void showHint(bool on);
};

// The enemy hint: shown (and remembered) the first time the player walks in.
class EnemyFTU_Handler : public engine::Script {
    ENGINE_KIND(EnemyFTU_Handler)
protected:
    void onTriggerEnter(engine::SceneObject& other) override;
};

// On an animated hint panel: drawn above the HUD while it plays; its clip's end closes it.
class FtuTrigger : public engine::Script {
    ENGINE_KIND(FtuTrigger)
public:
    static constexpr int kRaisedOrder = 110;
    static constexpr int kHudOrder = 10;
    void End();

protected:
    void onFirstFrame() override;
};

class EdgeClimbTriggerActivate : public engine::Script {
    ENGINE_KIND(EdgeClimbTriggerActivate)
public:
    engine::Ref<engine::physics::BoxCollider> triggerToActivate;

protected:
    void onTriggerEnter(engine::SceneObject& other) override;
};

}  // namespace game::hazards
