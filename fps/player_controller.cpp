/*
 * Turns input, or a script's Intent, into the player's view, steps, use control and shots, and
 * keeps the player's health. onFrame runs the steps in a fixed order and they hand results on
 * through members: turn() sets the yaw that move() walks along and the sight line that updateUse()
 * and updateWeapon() cast from. `aiming` is set last, so the look and walk steps see the previous
 * frame's value. Keys that act once per press are compared with a stored held flag. Damage arrives
 * from outside the frame step, and die() ends all control by setting `dead`.
 */
#include "fps/player_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/describe.hpp"
#include "engine/preferences.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/physics/character_motor.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "fps/layers.hpp"
#include "fps/senses.hpp"
#include "fps/level_fade.hpp"
#include "fps/mission_hooks.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_effects.hpp"
#include "fps/aim_assist.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/weapon_list.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

namespace {

using engine::degrees;
using engine::radians;

constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kYellow{1, 0.92f, 0.016f, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};
// Degrees up or down. Stopping short of 90 keeps a horizontal part in the eye's forward direction.
constexpr float kMaxPitch = 85;
// Look acceleration: a thumb this far out counts as at the edge; the turn grows by up to
// this many times its own over the ramp.
constexpr float kLookEdge = 0.9f;
constexpr float kMostLookBoost = 2;
constexpr float kLookRampSeconds = 0.5f;
constexpr float kArrived = 0.05f;  // metres short of a path corner that count as there

engine::render::Camera* cameraOf(SceneObject* eye) { return eye ? eye->get<engine::render::Camera>() : nullptr; }

}  // namespace

ENGINE_DEFINE_KIND(PlayerController)
void PlayerController::describe(engine::TypeBuilder<PlayerController>& t) {
    t.field("hitPoints", &PlayerController::hitPoints)
        .field("healthLabel", &PlayerController::healthLabel)
        .field("healthBar", &PlayerController::healthBar)
        .field("eye", &PlayerController::eye)
        .field("weapons", &PlayerController::weapons)
        .field("weaponEffects", &PlayerController::weaponEffects)
        .field("levelFade", &PlayerController::levelFade)
        .field("bulletTime", &PlayerController::bulletTime)
        .field("walkSpeed", &PlayerController::walkSpeed)
        .field("crouchSpeed", &PlayerController::crouchSpeed)
        .field("aimSpeed", &PlayerController::aimSpeed)
        .field("jumpSpeed", &PlayerController::jumpSpeed)
        .field("gravity", &PlayerController::gravity)
        .field("lookSensitivity", &PlayerController::lookSensitivity)
        .field("lookSpeed", &PlayerController::lookSpeed)
        .field("standHeight", &PlayerController::standHeight)
        .field("crouchHeight", &PlayerController::crouchHeight)
        .field("useRange", &PlayerController::useRange)
        .field("bulletTimeActive", &PlayerController::bulletTimeActive)
        .field("dead", &PlayerController::dead)
        .field("crouching", &PlayerController::crouching)
        .field("aiming", &PlayerController::aiming)
        .field("hitsTaken", &PlayerController::hitsTaken)
        .field("lastAttacker", &PlayerController::lastAttacker)
        .field("lastHitMelee", &PlayerController::lastHitMelee)
        .operation("ApplyDamage", &PlayerController::damageByName)
        .operation("RefillHealth", &PlayerController::RefillHealth);
}

// An operation called by name carries only the amount, so such a hit is recorded with no attacker
// and as not melee.
void PlayerController::damageByName(float amount) { ApplyDamage(amount, nullptr, false); }

void PlayerController::onCreate() { enlistPlayer(*this); }
void PlayerController::onDestroy() { dismissPlayer(*this); }

// Takes the starting yaw, pitch and eye height from the scene, so the first turn continues from
// the placed pose and standing up returns the eye to where it was set.
void PlayerController::onFirstFrame() {
    yaw_ = object().eulerAngles().y;
    if (eye) {
        pitch_ = eye->localEulerAngles().x;
        // An angle given as 350 becomes -10. Left as 350, it would be clamped to 85 in setView(),
        // and a slight look up would become a look almost straight down.
        if (pitch_ > 180) pitch_ -= 360;
        eyeStandY_ = eye->localPosition().y;
    }
    if (auto* cam = cameraOf(eye.get())) {
        // The preference has to be applied before the base is saved: the saved value is what
        // lowering the scope and dying restore.
        if (const auto* prefs = world().services().find<engine::Preferences>()) cam->fieldOfView = prefs->fieldOfView;
        baseFieldOfView_ = cam->fieldOfView;
    }
    showHealth(false);
}

void PlayerController::onFrame() {
    // Comes before the check for `dead`, so a slowed game still returns to normal speed after the
    // player's death.
    catchUpTime();
    // What happened since the last frame, the fatal hit too.
    rumble_.update(world(), currentGun(), hitsTaken);
    if (dead || time().scale() <= 0) return;
    const float dt = time().dt();
    turn();
    updateUse();
    move(dt);
    updateWeapon();
}

// The step is taken from scaled time, so recovery from a slow-down gathers pace: at scale 0.5 a
// real frame of 0.02 s gives dt 0.01 and a step of 0.03, hence 0.53 next. The min and max keep the
// step from passing 1, and a scale of 0 is left alone so a pause is not undone.
void PlayerController::catchUpTime() {
    if (!bulletTime || bulletTimeActive) return;
    const float s = time().scale();
    if (s <= 0) return;
    const float step = 3 * time().dt();
    float next = s < 1 ? std::min(1.0f, s + step) : std::max(1.0f, s - step);
    if (std::fabs(1 - next) <= 0.05f) next = 1;
    if (next != s) time().setScale(next);
}

// --- Looking ----------------------------------------------------------------------

Vec3 PlayerController::eyePosition() const { return eye ? eye->position() : object().position() + Vec3{0, 1.6f, 0}; }

Vec3 PlayerController::aimDirection() const { return eye ? eye->forward() : object().forward(); }

// Yaw turns the whole body and pitch only the eye, so the capsule stays upright. Turning goes
// through here to keep yaw_ and pitch_ in step with the scene objects.
void PlayerController::setView(float yawDegrees, float pitchDegrees) {
    // Folds the yaw into -180 to 180, so 190 becomes -170 and long play does not wear away float
    // precision.
    yaw_ = std::remainder(yawDegrees, 360.0f);
    pitch_ = std::clamp(pitchDegrees, -kMaxPitch, kMaxPitch);
    object().setRotation(engine::Quat::euler(0, yaw_, 0));
    if (eye) eye->setLocalRotation(engine::Quat::euler(pitch_, 0, 0));
}

void PlayerController::lookAt(Vec3 point) {
    const Vec3 d = point - eyePosition();
    const float across = std::sqrt(d.x * d.x + d.z * d.z);
    // A point at the eye itself gives no direction, so the view stays.
    if (across < 1e-5f && std::fabs(d.y) < 1e-5f) return;
    // Straight above or below there is no heading to compute: atan2(0, 0) would swing the view to
    // yaw 0, so the current yaw is kept.
    const float newYaw = across < 1e-5f ? yaw_ : degrees(std::atan2(d.x, d.z));
    // Positive pitch looks down, hence the minus: a point 1 m ahead and 1 m up gives -45.
    setView(newYaw, -degrees(std::atan2(d.y, across)));
}

Vec3 PlayerController::aimPoint(const SceneObject& target) {
    for (auto& c : target.components())
        if (auto* col = dynamic_cast<physics::Collider*>(c.get())) return target.transformPoint(col->center);
    return target.position();
}

// Collects mouse, thumb and gyro into one turn for the frame, then lets exactly one source move
// the view: the player's hand first, then a script's look target, then the scope's pull. Real time
// is used so that turning keeps its speed while the game runs slowed.
void PlayerController::turn() {
    const engine::Input& in = world().input();
    const float realDt = time().unscaledDt();
    // The player's own preferences scale every look input; without them the scene's values hold.
    const engine::Preferences* prefs = world().services().find<engine::Preferences>();
    const float scale = !prefs ? 1.0f : aiming ? prefs->scopedLookSensitivity : prefs->lookSensitivity;
    const float pitchSign = prefs && prefs->invertY ? -1.0f : 1.0f;
    const float assist = prefs ? prefs->aimAssist : 0.0f;
    float thumbX = in.axis("look x"), thumbY = in.axis("look y");
    // Held at the edge, the thumb's turn speeds up over half a second; anywhere else it is
    // as it was, so fine aim never changes.
    const float accel = prefs ? prefs->lookAcceleration : 0.0f;
    // Measured on the raw thumb, before the boost below changes its length.
    const bool atEdge = accel > 0 && std::hypot(thumbX, thumbY) >= kLookEdge;
    heldAtEdge_ = atEdge ? heldAtEdge_ + realDt : 0.0f;
    // With acceleration 1, a thumb held at the edge for 0.25 s turns 1 + 2 × 0.5 = 2 times as
    // fast, and from 0.5 s on 3 times. Leaving the edge resets the timer, so the boost drops at
    // once.
    const float boost = 1 + kMostLookBoost * accel * std::min(heldAtEdge_ / kLookRampSeconds, 1.0f);
    thumbX *= boost;
    thumbY *= boost;
    // A thumb or a stick slows down over an enemy it can see; the mouse is left alone.
    if (assist > 0 && (thumbX != 0 || thumbY != 0) &&
        visibleEnemyNearSight(world(), eyePosition(), aimDirection(), AimAssist::kSlowCone, AimAssist::kRange,
                              &object())) {
        thumbX *= AimAssist::lookFactor(assist, true);
        thumbY *= AimAssist::lookFactor(assist, true);
    }
    // The mouse gives a distance already covered and is not multiplied by time, while the thumb
    // gives a rate and is. At the default settings 100 pixels turn 15 degrees, and a full thumb
    // turns 2.4 degrees in 0.02 s.
    float dYaw = (in.axis("mouse dx") * lookSensitivity + thumbX * lookSpeed * realDt) * scale;
    float dPitch = (in.axis("mouse dy") * lookSensitivity - thumbY * lookSpeed * realDt) * scale * pitchSign;
    // The device turned is the view turned, one for one at speed 1; turning left is a
    // positive rate, tipping the top toward the player looks up.
    if (prefs && prefs->gyroAim && in.hasGyro()) {
        const engine::Input::Rates g = in.gyro();
        dYaw -= engine::degrees(g.y) * realDt * prefs->gyroSensitivity;
        dPitch -= engine::degrees(g.x) * realDt * prefs->gyroSensitivity;
    }
    if (dYaw != 0 || dPitch != 0) intent.lookTarget.reset();  // the player's own hand wins
    if (SceneObject* target = intent.lookTarget.get()) {
        lookAt(aimPoint(*target));
    } else if (dYaw != 0 || dPitch != 0) {
        setView(yaw_ + dYaw, pitch_ + dPitch);
    } else if (SceneObject* pulled = pullTarget_.get(); pulled && time().unscaledTotal() < pullUntil_) {
        // The scope's pull: a share of the remaining turn each frame, gone once the thumb moves.
        const Vec3 to = aimPoint(*pulled) - eyePosition();
        const float wantYaw = engine::degrees(std::atan2(to.x, to.z));
        const float wantPitch = -engine::degrees(std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)));
        const float share =
            AimAssist::pullShare(assist, realDt, static_cast<float>(pullUntil_ - time().unscaledTotal()));
        // Takes the short way round: from yaw -170 to 170 the plain difference is 340, which
        // becomes -20.
        float dy = std::remainder(wantYaw - yaw_, 360.0f);
        setView(yaw_ + dy * share, pitch_ + (wantPitch - pitch_) * share);
    }
    if (dYaw != 0 || dPitch != 0) pullTarget_ = {};
}

// --- Use control ------------------------------------------------------------------

namespace {

// The object hit, or one it belongs to, is something the player can take: the floor, a wall
// or an enemy within reach is not.
bool usable(SceneObject* o) {
    for (; o; o = o->parent())
        if (o->tag() == kTagUsable) return true;
    return false;
}

}  // namespace

// Works on the edges of the key: the press decides what the hold is for, and the release completes
// it. The mission hooks hear about reach only when it changes, not each frame.
void PlayerController::updateUse() {
    const auto hit = physics::PhysicsWorld::of(world()).raycast(eyePosition(), aimDirection(), useRange, kShotMask);
    const bool inReach = !dead && hit && usable(hit->object.get());
    if (inReach != usableInReach_) {
        usableInReach_ = inReach;
        if (auto* hooks = missionHooks(world())) hooks->usableInReach(inReach);
    }
    const bool held = world().input().isDown("e") || intent.use;
    if (held && !useHeld_) {
        // Reach is judged at the press and remembered, so the release acts on this flag and not on
        // what is in the sights by then.
        useArmed_ = inReach;
        // Nothing to take in reach: the hand is for the guard whose back is turned.
        if (!inReach && !dead) takedown(*this);
    } else if (!held && useHeld_ && useArmed_) {
        useArmed_ = false;
        if (auto* hooks = missionHooks(world())) hooks->LevelComplete(1);
    }
    // Stored last, because both edge tests above compare against the previous frame.
    useHeld_ = held;
}

// --- Moving -----------------------------------------------------------------------

bool PlayerController::walkTo(Vec3 point) {
    auto* nav = world().services().find<engine::NavigationSystem>();
    if (!nav) return false;
    engine::NavPath path = nav->mesh().plan(object().position(), point);
    if (path.status != engine::NavPathStatus::Complete) return false;
    // Skips the plan's first corner. The test for an empty list is needed because begin() + 1
    // would then lie past the end.
    intent.path.assign(path.corners.begin() + (path.corners.empty() ? 0 : 1), path.corners.end());
    return true;
}

// Drops the scripted walk and any fall speed, which would otherwise carry on from the new place.
// The pitch is kept.
void PlayerController::teleport(Vec3 position, float yawDegrees) {
    intent.path.clear();
    verticalSpeed_ = 0;
    object().setPosition(position);
    setView(yawDegrees, pitch_);
}

// Changes the motor, the capsule collider and the eye together, so that what moves, what is hit
// and what sees agree on the height. When there is no room to stand it returns with `crouching`
// still true, and move() tries again each frame until there is.
void PlayerController::setCrouch(bool on) {
    auto* motor = object().get<physics::CharacterMotor>();
    if (!motor) return;
    const float h = on ? crouchHeight : standHeight;
    if (!on) {
        // Stay down under something too low to stand in.
        Vec3 centre = object().position() + Vec3{0, standHeight * 0.5f, 0};
        Vec3 push = physics::PhysicsWorld::of(world()).capsulePenetration(centre, motor->radius, standHeight, kShotMask,
                                                                          &object());
        // An overlap of up to a centimetre is let through, so merely touching something does not
        // hold the player down.
        if (push.length() > 0.01f) return;
    }
    crouching = on;
    motor->height = h;
    // Half the height keeps the bottom of the shape at the feet: 1.1 m tall puts the centre at
    // 0.55.
    motor->center = {0, h * 0.5f, 0};
    if (auto* capsule = object().get<physics::CapsuleCollider>()) {
        capsule->setHeight(h);
        capsule->setCenter({0, h * 0.5f, 0});
    }
    if (eye) {
        Vec3 p = eye->localPosition();
        // The eye drops by the difference in height, 0.7 m by default, so one standing at 1.6 goes
        // to 0.9. Computing it from the saved standing height keeps repeated crouches from adding
        // up.
        p.y = on ? eyeStandY_ - (standHeight - crouchHeight) : eyeStandY_;
        eye->setLocalPosition(p);
    }
}

// Builds a horizontal walk from input or the scripted path, adds the vertical speed, and gives
// both to the motor as one displacement. The contacts and ground state that come back then correct
// the vertical speed.
void PlayerController::move(float dt) {
    auto* motor = object().get<physics::CharacterMotor>();
    // A dt of zero must not get past here: the path step below divides by it.
    if (!motor || dt <= 0) return;
    const engine::Input& in = world().input();
    const bool crouchKey = in.isDown("c");
    if (crouchKey != crouching) setCrouch(crouchKey);

    const float speed = crouching ? crouchSpeed : aiming ? aimSpeed : walkSpeed;
    const float y = radians(yaw_);
    // Yaw 0 faces +z with +x to the right; at yaw 90 ahead is +x and right is -z.
    const Vec3 ahead{std::sin(y), 0, std::cos(y)};
    const Vec3 right{std::cos(y), 0, -std::sin(y)};
    float mx = in.axis("move x") + (in.isDown("d") ? 1.0f : 0.0f) - (in.isDown("a") ? 1.0f : 0.0f);
    float my = in.axis("move y") + (in.isDown("w") ? 1.0f : 0.0f) - (in.isDown("s") ? 1.0f : 0.0f);
    // Keeps diagonals from being faster: W and D together have length 1.41 and become 0.71 each.
    // Shorter input is left alone, so a half-tilted stick walks at half speed.
    if (float len = std::sqrt(mx * mx + my * my); len > 1) {
        mx /= len;
        my /= len;
    }
    Vec3 walk = (right * mx + ahead * my) * speed;
    if (mx == 0 && my == 0) {
        // Corners already reached are dropped within the same frame, so the walk does not pause at
        // each one.
        while (!intent.path.empty()) {
            Vec3 to = intent.path.front() - object().position();
            // Height is ignored, since the motor and gravity decide it; a corner slightly above or
            // below the feet can still be reached.
            to.y = 0;
            const float left = to.length();
            if (left <= kArrived) {
                intent.path.erase(intent.path.begin());
                continue;
            }
            // Slows the last step so it ends on the corner: with 0.1 m left and dt 0.05 the speed
            // is 2 m/s, not 4, which would overshoot and turn back.
            walk = to / left * std::min(speed, left / dt);
            break;
        }
    } else {
        intent.path.clear();  // the player's own steps end a scripted walk
    }

    const bool jump = in.isDown("space");
    // Only a fresh press on the ground jumps, so holding the key does not hop. At the default
    // speed 5 and gravity 18 the rise is about 25 / 36 = 0.7 m.
    if (jump && !jumpHeld_ && motor->isGrounded() && !crouching) verticalSpeed_ = jumpSpeed;
    jumpHeld_ = jump;
    verticalSpeed_ -= gravity * dt;
    const unsigned contacts = motor->move(walk * dt + Vec3{0, verticalSpeed_ * dt, 0});
    // Gravity is added on the ground too, which presses the player down each frame. Clearing it
    // here keeps the speed from building up while standing, so a step off a ledge starts falling
    // from rest.
    if (motor->isGrounded() && verticalSpeed_ < 0) verticalSpeed_ = 0;
    // A footstep each stride on the ground; crouching is quiet, the pace is slower.
    if (motor->isGrounded() && stride_.step(object().position()) && !crouching) {
        footstep(world(), object().position(), kShotMask, aiming ? 0.35f : 0.5f);
        // A full pace is heard close by; a crouching walk makes no sound at all.
        makeNoise(world(), {.at = object().position(),
                            .radius = aiming ? kWalkStepRadius : kRunStepRadius,
                            .kind = NoiseKind::Footstep,
                            .lead = object().position()});
    } else if (!motor->isGrounded())
        stride_.started = false;
    // Without this a player who hits a ceiling would hang beneath it until gravity had used up the
    // jump speed.
    if ((contacts & physics::CharacterMotor::Above) && verticalSpeed_ > 0) verticalSpeed_ = 0;
}

// --- Weapons ----------------------------------------------------------------------

Gun* PlayerController::currentGun() const {
    WeaponList* list = weapons.get();
    Gun* gun = list ? list->currentGun() : nullptr;
    return gun && gun->owned && gun->object().activeInHierarchy() ? gun : nullptr;
}

// Switches first and looks up the gun afterwards, so aiming, reloading and firing in this frame
// use the newly chosen one.
void PlayerController::updateWeapon() {
    const engine::Input& in = world().input();
    const bool next = in.isDown("q");
    if (next && !nextHeld_)
        if (WeaponList* list = weapons.get())
            if (int slot = list->nextOwnedSlot(); slot >= 0) list->switchTo(slot);
    nextHeld_ = next;

    Gun* gun = currentGun();
    aiming = gun && (in.isDown("mouse1") || intent.aim);
    // The scope raised by a thumb reaches for the nearest enemy in sight near the crosshair.
    if (aiming && !wasAiming_ && in.heldOnScreen("mouse1")) {
        const engine::Preferences* prefs = world().services().find<engine::Preferences>();
        if (prefs && prefs->aimAssist > 0)
            if (auto t = visibleEnemyNearSight(world(), eyePosition(), aimDirection(), AimAssist::kPullCone,
                                               AimAssist::kRange, &object())) {
                pullTarget_ = &t->enemy->object();
                pullUntil_ = time().unscaledTotal() + AimAssist::kPullSeconds;
            }
    }
    wasAiming_ = aiming;
    // Placed before the return for no gun, so losing the gun while scoped still restores the
    // normal view.
    if (auto* cam = cameraOf(eye.get())) cam->fieldOfView = aiming ? gun->zoomFieldOfView : baseFieldOfView_;
    if (!gun) return;
    gun->update();
    const bool reload = in.isDown("r");
    if (reload && !reloadHeld_) gun->Reload();
    reloadHeld_ = reload;
    // The player's trigger comes before scripted shots. A queued shot is counted off only when the
    // gun really fires, so a refused try stays in the queue for a later frame.
    if (in.isDown("mouse0"))
        gun->tryFire(*this);
    else if (intent.shots > 0 && gun->tryFire(*this))
        --intent.shots;
}

// --- Health -----------------------------------------------------------------------

void PlayerController::ApplyDamage(float amount, SceneObject* attacker, bool melee) {
    if (dead) return;
    hitPoints -= amount;
    // Counted before the fatal branch, so the rumble check in onFrame() notices the last hit as
    // well.
    ++hitsTaken;
    lastAttacker = engine::Ref<SceneObject>(attacker);
    lastHitMelee = melee;
    if (hitPoints <= 0) {
        // Keeps the label and the bar from showing a negative value.
        hitPoints = 0;
        showHealth(false);
        die();
        return;
    }
    showHealth(true);
}

// Label and bar follow each change, but the warning colours and the refill offer need a hit that
// leaves 55 or less: 55 gives yellow, 25 gives red. The first frame and the fatal hit pass false
// and skip both.
void PlayerController::showHealth(bool afterHit) {
    engine::ui::Label* label = healthLabel.get();
    engine::ui::Image* bar = healthBar.get();
    // Rounded up, so a player alive with 0.4 points reads 1 and not 0.
    if (label) label->setNumber(std::ceil(hitPoints));
    if (bar) bar->setFillAmount(hitPoints / kFullHealth);
    if (!afterHit || hitPoints > 55) return;
    const engine::Color c = hitPoints <= 25 ? kRed : kYellow;
    if (label) label->color = c;
    if (bar) bar->setColor(c);
    if (auto* hooks = missionHooks(world()))
        if (SceneObject* offer = hooks->refillOffer()) offer->setActive(true);
}

void PlayerController::RefillHealth() {
    hitPoints = kFullHealth;
    if (auto* bar = healthBar.get()) {
        bar->setColor(kGreen);
        bar->setFillAmount(1);
    }
}

void PlayerController::die() {
    dead = true;
    // Drops the scripted walk, look target and shots still waiting.
    intent = Intent{};
    aiming = false;
    // updateWeapon() no longer runs once dead, so a raised scope has to be undone here.
    if (auto* cam = cameraOf(eye.get())) cam->fieldOfView = baseFieldOfView_;
    // The fade takes precedence; the mission is failed directly only when no fade is set.
    if (auto* fade = levelFade.get())
        fade->FadeOut();
    else if (auto* hooks = missionHooks(world()))
        hooks->LevelFail(0);  // no fade to wait for
}

void PlayerController::onTriggerEnter(SceneObject& other) {
    if (other.tag() != kTagRange) return;
    if (auto* hooks = missionHooks(world())) hooks->Detected();
}

}  // namespace fps
