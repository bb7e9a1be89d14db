#pragma once
// Enemies: the body damage receiver (hit points, death), hit zones that pass damage on
// to it, the AI that idles, patrols and hunts the player, and its attack.
//
// An enemy is one object (its origin at the feet, on layer 13) with EnemyBodyReceiver,
// EnemyAI, EnemyAttack, a NavAgent, a capsule collider on a kinematic RigidBody, and
// children such as a head with a collider and an EnemyHitZone. With a Model (a soldier of
// art/characters.py) it plays the clip of its state, "fire" at each shot, "hit" when hurt,
// and a death clip chosen by the killing blow, after which the body stays.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "fps/sounds.hpp"

namespace engine {
class NavAgent;
namespace anim {
class Model;
}
}  // namespace engine

namespace fps {

class PlayerController;

class EnemyBodyReceiver : public engine::Script {
    ENGINE_KIND(EnemyBodyReceiver)
public:
    float hitPoints = 100;
    float deathTime = 0.6f;    // seconds the body takes to fall
    float removeAfter = 5.0f;  // seconds after death until the body is removed
    // A template left in the enemy's place when it dies (it plays its own death and
    // removes itself); empty: the enemy's own body falls and is removed.
    std::string deadBody;
    bool dead = false;  // set by code

    // The full damage operation. A hit from the player or an explosion sets the enemy
    // hunting; hit points at or below 0 kill it.
    void ApplyDamage(float amount, engine::Vec3 attackDirection, engine::Vec3 attackerPosition,
                     engine::SceneObject* attacker, bool isPlayer, bool isExplosion, engine::SceneObject* hitBody,
                     float force);
    // Dies at once, whatever its hit points.
    void DieNow();

private:
    void damageByName(float amount);
    void die();
    bool leaveDeadBody();
    engine::Routine fall();

    engine::Vec3 lastBlow_{};  // the killing blow picks the death clip
    bool lastBlowExplosion_ = false;
};

// A part of the body (head, torso) that takes the damage of a hit and passes it on to the
// body, times its multiplier.
class EnemyHitZone : public engine::Script {
    ENGINE_KIND(EnemyHitZone)
public:
    std::string zone = "body";  // "head", "body" ...
    float multiplier = 1;
    // The receiver this zone feeds; empty: the nearest one on this object or above it.
    engine::Ref<EnemyBodyReceiver> body;

    void ApplyDamage(float amount, engine::Vec3 attackDirection, engine::Vec3 attackerPosition,
                     engine::SceneObject* attacker, bool isPlayer, bool isExplosion);
    EnemyBodyReceiver* receiver();

private:
    void damageByName(float amount);
};

enum class EnemyState { Idle, Patrol, Hunt, Dead };
const char* enemyStateName(EnemyState s);

class EnemyAI : public engine::Script {
    ENGINE_KIND(EnemyAI)
public:
    // Setting it makes the enemy chase the player from its next frame on; seeing the
    // player or being hurt sets it too.
    bool huntPlayer = false;
    float shootingRange = 12;  // holds its ground and shoots from this distance
    float runSpeed = 4;
    float walkSpeed = 1.5f;
    std::vector<engine::Ref<engine::SceneObject>> patrolPoints;
    float patrolWait = 2;  // seconds at each patrol point
    // The route the mission's layout gives the guard, in world space; plain data.
    std::vector<engine::Vec3> patrolRoute;
    // Sight: the player is noticed within this distance inside the field of view, with a
    // clear line, and at half the distance while crouching; never from behind.
    float sightRange = 12;
    float fieldOfView = 110;  // degrees, the whole cone
    float eyeHeight = 1.6f;
    float senseInterval = 0.2f;  // seconds between looks
    EnemyState current() const { return state_; }
    // The player in view at the last look.
    bool seesPlayer() const { return seesPlayer_; }
    PlayerController* target();
    engine::Vec3 eye() const;
    void stop();  // death: no more thinking or walking

protected:
    void onActivate() override;
    void onFrame() override;

private:
    void look(PlayerController& player);
    void setState(EnemyState s);
    void hunt(PlayerController& player, engine::NavAgent& agent);
    void patrol(engine::NavAgent& agent);
    void faceTowards(engine::Vec3 point);
    // The model (when the enemy has one) plays the clip of the state: idle, walk, run, aim.
    void showState(float dt);

    engine::NavAgent* agent();

    EnemyState state_ = EnemyState::Idle;
    engine::Ref<PlayerController> player_;
    engine::Ref<engine::NavAgent> agent_;  // looked up once: a crowd thinks every frame
    bool seesPlayer_ = false;
    float senseClock_ = 0;
    std::size_t patrolIndex_ = 0;
    float waitLeft_ = 0;
    bool stopped_ = false;
    Stride stride_{1.6f};  // the guard's footsteps
    engine::Ref<engine::anim::Model> model_;
    bool modelLooked_ = false;
    engine::Vec3 lastPosition_{};
    std::string shownClip_;
};

// The enemy's weapon: while hunting it fires at the player in view within attackRange
// (a strike when within meleeRange), once per fireInterval.
class EnemyAttack : public engine::Script {
    ENGINE_KIND(EnemyAttack)
public:
    float attackRange = 20;
    float damage = 8;
    float fireInterval = 1;
    float accuracy = 0.6f;  // chance that a shot hits
    float meleeRange = 1.5f;
    float meleeDamage = 20;
    int shotsFired = 0;  // set by code

protected:
    void onFrame() override;

private:
    float cooldown_ = 0;
    engine::Ref<EnemyAI> ai_;
};

}  // namespace fps

// The state reads and writes by name ("state": "Hunt").
template <>
struct engine::EnumNames<fps::EnemyState> {
    static constexpr std::pair<fps::EnemyState, std::string_view> names[] = {{fps::EnemyState::Idle, "Idle"},
                                                                             {fps::EnemyState::Patrol, "Patrol"},
                                                                             {fps::EnemyState::Hunt, "Hunt"},
                                                                             {fps::EnemyState::Dead, "Dead"}};
};
