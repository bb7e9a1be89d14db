#pragma once
// The player: an upright capsule (CharacterMotor) moved by input, looking through its
// eye object, carrying the weapon list, with health, a health label and bar, and the
// calls into the mission controller that its life brings.
//
// Input read each frame (world.input()): keys "w" "a" "s" "d", axes "move x" / "move y"
// (walk), "mouse dx" / "mouse dy" and "look x" / "look y" (turn), "space" (jump), "c"
// (crouch, held), "mouse0" (fire, held), "mouse1" (scope, held), "r" (reload), "q" (next
// owned weapon), "e" (use, held). Scripts steer it through its Intent instead.
//
// Each frame, in order: bullet time (below), then, while alive: look, use control,
// movement, aiming and firing.
//
// Bullet time: with the `bulletTime` option on, bulletTimeActive clear and the time scale
// above 0, the time scale moves toward 1 by 3 × the scaled frame time, and is set to 1
// once within 0.05 of it.

#include <vector>

#include "engine/component.hpp"
#include "fps/rumble.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "fps/sounds.hpp"

namespace engine::ui {
class Image;
class Label;
}  // namespace engine::ui
namespace engine::physics {
class CharacterMotor;
}

namespace fps {

class Gun;
class LevelFade;
class WeaponEffects;
class WeaponList;

class PlayerController : public engine::Script {
    ENGINE_KIND(PlayerController)
public:
    // --- Scene --------------------------------------------------------------------
    float hitPoints = 100;
    engine::Ref<engine::ui::Label> healthLabel;
    engine::Ref<engine::ui::Image> healthBar;
    engine::Ref<engine::SceneObject> eye;  // the camera: pitch and the line of fire
    engine::Ref<WeaponList> weapons;
    engine::Ref<WeaponEffects> weaponEffects;
    engine::Ref<LevelFade> levelFade;
    bool bulletTime = false;  // the scene's bullet-time option
    float walkSpeed = 4;
    float crouchSpeed = 1.8f;
    float aimSpeed = 2;
    float jumpSpeed = 5;
    float gravity = 18;
    float lookSensitivity = 0.15f;  // degrees per pixel
    float lookSpeed = 120;          // degrees per second at full stick
    float standHeight = 1.8f;
    float crouchHeight = 1.1f;
    float useRange = 2.5f;
    // --- Code ---------------------------------------------------------------------
    bool bulletTimeActive = false;  // the framework's own slow-down runs: no catching up
    bool dead = false;
    bool crouching = false;
    bool aiming = false;
    int hitsTaken = 0;
    engine::Ref<engine::SceneObject> lastAttacker;  // of the last hit taken
    bool lastHitMelee = false;

    static constexpr float kFullHealth = 100;

    // What scripts ask of the player; kept until done or replaced.
    struct Intent {
        engine::Ref<engine::SceneObject> lookTarget;  // kept in the sights while it lives
        std::vector<engine::Vec3> path;               // corners still to walk to
        int shots = 0;                                // still to fire
        bool aim = false;
        bool use = false;
    };
    Intent intent;

    // The damage operation: `attacker` may be null.
    void ApplyDamage(float amount, engine::SceneObject* attacker, bool melee);
    // Full health, the bar green and full; the label is left as it is.
    void RefillHealth();

    // Turns at once so the eye looks at the point.
    void lookAt(engine::Vec3 point);
    // Where to aim at an object: the centre of its first collider, else its position.
    static engine::Vec3 aimPoint(const engine::SceneObject& target);
    // A path over the navigation mesh to `point`; false when there is none.
    bool walkTo(engine::Vec3 point);
    bool walking() const { return !intent.path.empty(); }
    void teleport(engine::Vec3 position, float yawDegrees);

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    engine::Vec3 eyePosition() const;
    engine::Vec3 aimDirection() const;
    Gun* currentGun() const;
    // The collider the use control began on, while the hold lasts.
    bool useArmed() const { return useArmed_; }
    // Something tagged "Usable" is in the sights within reach: the use control would take it.
    bool usableInReach() const { return usableInReach_; }

protected:
    void onCreate() override;
    void onDestroy() override;
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::SceneObject& other) override;

private:
    void catchUpTime();
    void turn();
    void damageByName(float amount);
    void updateUse();
    void move(float dt);
    void setCrouch(bool on);
    void updateWeapon();
    void showHealth(bool afterHit);
    void die();
    void setView(float yawDegrees, float pitchDegrees);

    Stride stride_;  // footsteps
    float yaw_ = 0;
    float pitch_ = 0;
    float verticalSpeed_ = 0;
    float baseFieldOfView_ = 60;
    float eyeStandY_ = 1.6f;
    bool jumpHeld_ = false;
    bool reloadHeld_ = false;
    bool nextHeld_ = false;
    bool useHeld_ = false;
    bool useArmed_ = false;
    bool usableInReach_ = false;
    // The scope's pull toward a visible enemy (aim assist), while it lasts.
    engine::Ref<engine::SceneObject> pullTarget_;
    double pullUntil_ = 0;
    float heldAtEdge_ = 0;  // real seconds the look thumb has been at the edge of its travel
    bool wasAiming_ = false;
    RumbleWatch rumble_;
};

}  // namespace fps
