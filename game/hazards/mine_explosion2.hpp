#pragma once
// A proximity mine: the body (isRadiusCollider false) and its detection child (true) each
// carry one. The player walking into the child's sphere sets the body off after a beep;
// another mine's blast sets it off at once (ApplyDamage), and such a chained mine is
// removed once its explosion has sounded.

#include <optional>
#include <string>

#include "engine/component.hpp"
#include "engine/physics/types.hpp"

namespace game::hazards {

class MineExplosion2 : public engine::Script {
    ENGINE_KIND(MineExplosion2)
public:
    static constexpr float kBlastReach = 1.5f;  // damage reaches this many radii
    static constexpr float kUpwardsModifier = 3;
    static constexpr double kRemoveCheck = 0.5;  // seconds between checks of a spent chained mine

    float explosionDamage = 200;
    float damageDelay = 0.2f;
    float blastForce = 15;
    std::string explosionFX;
    std::string beepFx;  // optional
    float radius = 0;
    bool isRadiusCollider = false;
    int blastMask = 1;
    int initPosMask = 1;
    engine::Ref<engine::SceneObject> myTransform;
    bool audioPlayed = false;
    bool triggered = false;
    bool detonated = false;
    std::optional<engine::physics::Hit> hit;
    std::optional<engine::physics::Hit> hitInit;
    float randomSpawnChance = 1;

    void ApplyDamage(float damage);
    // The blast has been dealt (damage and force applied).
    bool blasted() const { return blasted_; }

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::SceneObject& other) override;

private:
    engine::Routine Detonate();
    engine::Routine DetectDestroyed();
    void alignToGround();
    void explosion();
    void blast();
    bool blasted_ = false;
};

}  // namespace game::hazards
