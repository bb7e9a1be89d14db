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
#include "fps/damage.hpp"
#include "fps/senses.hpp"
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

    // A hit from the player or an explosion sets the enemy hunting; hit points at or below
    // 0 kill it. Blows come here through fps::applyDamage.
    void ApplyDamage(const Damage& blow);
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

    // Passes the blow on to the body, times the multiplier (the body is not pushed).
    void ApplyDamage(const Damage& blow);
    EnemyBodyReceiver* receiver();

private:
    void damageByName(float amount);
};

// Idle at a post, walking a patrol, suspicious (turns to a noise or a glimpse, then walks to
// look), hunting (alerted: the hunt-player flag), searching where the player was last
// known, returning to the post or route, dead.
class EnemyAttack;

enum class EnemyState { Idle, Patrol, Suspicious, Hunt, Search, Return, Dead };
const char* enemyStateName(EnemyState s);

class EnemyAI : public engine::Script {
    ENGINE_KIND(EnemyAI)
public:
    // Setting it makes the enemy chase the player from its next frame on. A hunt set from
    // outside (the mission's alarm, a spawn) lasts; one the guard's own senses started ends
    // in a search once he has lost the player for loseTime.
    bool huntPlayer = false;
    float shootingRange = 12;  // holds its ground and shoots from this distance
    float runSpeed = 4;
    float walkSpeed = 1.5f;
    std::vector<engine::Ref<engine::SceneObject>> patrolPoints;
    // A route walked in a loop, its points in the space of the guard's own position (his
    // parent's, as the scene file gives it); one with fewer than two points, a point he
    // cannot reach or a post off the navigation mesh keeps him at his post.
    std::vector<engine::Vec3> patrolRoute;
    float patrolWait = 2;  // seconds at each patrol point
    // Sight: within this distance (the mission's tuning, when it has one, sets it) inside
    // the field of view, with a clear line; half the distance while crouching, less in
    // shade; never from behind. Being seen fills the awareness meter, faster when close.
    float sightRange = 12;
    float fieldOfView = 110;  // degrees, the whole cone
    float eyeHeight = 1.6f;
    float senseInterval = 0.2f;  // seconds between looks
    float loseTime = 6;          // seconds out of sight before a hunt turns to a search
    float searchTime = 8;        // seconds spent looking round the last known place
    float awareness = 0;         // 0 unaware .. 1 alerted; set by code, read by the HUD

    EnemyState current() const { return state_; }
    // The player in view at the last look.
    bool seesPlayer() const { return seesPlayer_; }
    PlayerController* target();
    engine::Vec3 eye() const;
    void stop();  // death: no more thinking or walking

    // The guard's senses: alerted (hunting, heading for `lead` until he sees the player),
    // made suspicious of a point, or hearing a noise.
    void alert(engine::Vec3 lead);
    void suspect(engine::Vec3 point);
    void hear(const Noise& noise);
    // A hunt that nothing ends (the mission's alarm).
    void holdHunt() {
        huntPlayer = true;
        sensesHunt_ = false;
    }
    // A clear line from the eye to `point`, inside the cone and within `range`.
    bool canSee(engine::Vec3 point, float range);
    float viewRange();
    float hearingScale();
    bool takedownsAllowed();
    bool unaware() const { return !huntPlayer && state_ != EnemyState::Hunt && state_ != EnemyState::Dead; }
    engine::Vec3 lastKnown() const { return lastKnown_; }
    // The patrol route was refused (the log line said why): the guard holds his post.
    bool holdsPost() const { return routeRefused_; }

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

private:
    void settle();
    void look(PlayerController& player);
    void lookForBodies();
    void setState(EnemyState s);
    void hunt(PlayerController& player, engine::NavAgent& agent);
    void patrol(engine::NavAgent& agent);
    void investigate(engine::NavAgent* agent, float dt);
    void search(engine::NavAgent* agent, float dt);
    void goBack(engine::NavAgent* agent);
    void startSearch(engine::Vec3 at);
    bool hasRoute() const;
    bool routePoint(std::size_t i, engine::Vec3& out) const;
    std::size_t routeSize() const;
    void faceTowards(engine::Vec3 point);
    // The model (when the enemy has one) plays the clip of the state: idle, walk, run, aim.
    void showState(float dt);
    StealthTuning* tuning();
    float reactionTime();

    engine::NavAgent* agent();

    EnemyState state_ = EnemyState::Idle;
    engine::Ref<PlayerController> player_;
    engine::Ref<engine::NavAgent> agent_;  // looked up once: a crowd thinks every frame
    engine::Ref<EnemyAttack> attack_;      // likewise, for a hunter's reach
    bool seesPlayer_ = false;
    float senseClock_ = 0;
    double lastLook_ = -1;
    std::size_t patrolIndex_ = 0;
    float waitLeft_ = 0;
    bool stopped_ = false;
    // Senses.
    bool settled_ = false;
    bool routeRefused_ = false;
    bool sensesHunt_ = false;
    bool shoutPending_ = false;
    float lostFor_ = 0;
    float stateTime_ = 0;  // seconds in the present state of suspicion or search
    bool arrived_ = false;
    engine::Vec3 lastKnown_{};
    engine::Vec3 interest_{};
    engine::Vec3 post_{};
    engine::Quat postRotation_{};
    std::vector<engine::Vec3> route_;  // patrolRoute in the level's space, from the first frame
    std::vector<std::uint32_t> bodiesSeen_;
    engine::Ref<StealthTuning> tuning_;
    bool tuningLooked_ = false;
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
    void showShot(engine::anim::Model* model, engine::Vec3 target, bool hits);
    float cooldown_ = 0;
    engine::Ref<EnemyAI> ai_;
};

}  // namespace fps

// The state reads and writes by name ("state": "Hunt").
template <>
struct engine::EnumNames<fps::EnemyState> {
    static constexpr std::pair<fps::EnemyState, std::string_view> names[] = {
        {fps::EnemyState::Idle, "Idle"},
        {fps::EnemyState::Patrol, "Patrol"},
        {fps::EnemyState::Suspicious, "Suspicious"},
        {fps::EnemyState::Hunt, "Hunt"},
        {fps::EnemyState::Search, "Search"},
        {fps::EnemyState::Return, "Return"},
        {fps::EnemyState::Dead, "Dead"}};
};
