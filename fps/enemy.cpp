#include "fps/enemy.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/model.hpp"
#include "engine/describe.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"
#include "fps/mission_hooks.hpp"
#include "fps/player_controller.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;

namespace {

using engine::degrees;
// Where a guard's voice and gun are heard from, above his feet.
constexpr Vec3 kMouth{0, 1.5f, 0};

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// The death that suits the blow: shot from the front it falls back, from behind forward,
// an explosion or a hit from the side crumples it.
const char* deathClip(SceneObject& body, Vec3 attackDirection, bool explosion) {
    Vec3 d = flat(attackDirection);
    if (explosion || d.length() < 1e-4f) return "death3";
    float ahead = dot(d.normalized(), flat(body.forward()).normalized());
    if (ahead < -0.5f) return "death1";  // the blow travels against its facing: hit from the front
    if (ahead > 0.5f) return "death2";
    return "death3";
}

}  // namespace

// --- Body -------------------------------------------------------------------------

ENGINE_DEFINE_KIND(EnemyBodyReceiver)
void EnemyBodyReceiver::describe(engine::TypeBuilder<EnemyBodyReceiver>& t) {
    t.field("hitPoints", &EnemyBodyReceiver::hitPoints)
        .field("deathTime", &EnemyBodyReceiver::deathTime)
        .field("removeAfter", &EnemyBodyReceiver::removeAfter)
        .field("deadBody", &EnemyBodyReceiver::deadBody)
        .field("dead", &EnemyBodyReceiver::dead)
        .operation("DieNow", &EnemyBodyReceiver::DieNow)
        .operation("ApplyDamage", &EnemyBodyReceiver::damageByName);
}

void EnemyBodyReceiver::ApplyDamage(float amount, Vec3 attackDirection, Vec3 /*attackerPosition*/,
                                    SceneObject* /*attacker*/, bool isPlayer, bool isExplosion, SceneObject* hitBody,
                                    float force) {
    if (dead) return;
    hitPoints -= amount;
    // A hurt enemy knows where the player is.
    if (isPlayer || isExplosion)
        if (auto* ai = object().get<EnemyAI>()) ai->huntPlayer = true;
    if (hitBody && force != 0)
        if (auto* rb = hitBody->get<engine::physics::RigidBody>(); rb && rb->moves())
            rb->addForce(attackDirection.normalized() * force, engine::physics::ForceMode::Impulse);
    lastBlow_ = attackDirection;
    lastBlowExplosion_ = isExplosion;
    if (hitPoints <= 0) {
        die();
        return;
    }
    if (auto* model = object().get<engine::anim::Model>()) model->PlayOnce("hit");
}

void EnemyBodyReceiver::DieNow() {
    if (dead) return;
    hitPoints = std::min(hitPoints, 0.0f);
    die();
}

void EnemyBodyReceiver::damageByName(float amount) {
    ApplyDamage(amount, {}, object().position(), nullptr, false, false, nullptr, 0);
}

void EnemyBodyReceiver::die() {
    if (dead) return;
    // The mission counts the kill before anything else happens, and a kill-all started
    // from that call must not count this body twice.
    dead = true;
    if (auto* hooks = missionHooks(world())) hooks->EnemyDead();
    soundAt(world(), "guard_death", object().position() + kMouth);
    if (auto* ai = object().get<EnemyAI>()) ai->stop();
    if (auto* attack = object().get<EnemyAttack>()) attack->setEnabled(false);
    if (auto* agent = object().get<engine::NavAgent>()) {
        agent->resetPath();
        agent->setEnabled(false);
    }
    // Shots and the player pass through a body.
    for (auto* c : object().getAllInChildren<engine::physics::Collider>(true)) c->setEnabled(false);
    if (leaveDeadBody()) return;
    // A soldier model leaves its body where it fell, playing the death its blow calls for;
    // the enemy itself is switched off at once (nothing finds it as an enemy) and removed
    // after removeAfter, as a fallen body was.
    if (auto* model = object().get<engine::anim::Model>()) {
        SceneObject& o = object();
        SceneObject& corpse = world().create("Dead Enemy", o.parent());
        corpse.setActive(false);  // its model starts once told what to play
        corpse.setLayer(o.layer());
        corpse.setPosition(o.position());
        corpse.setRotation(o.rotation());
        corpse.setLocalScale(o.localScale());
        auto& m = corpse.add<engine::anim::Model>();
        m.asset = model->asset;
        m.color = model->color;
        m.loop = false;
        m.clipName = deathClip(o, lastBlow_, lastBlowExplosion_);
        corpse.setActive(true);
        o.setActive(false);
        world().destroy(o, removeAfter);
        return;
    }
    startRoutine(fall());
    world().destroy(object(), removeAfter);
}

bool EnemyBodyReceiver::leaveDeadBody() {
    if (deadBody.empty()) return false;
    try {
        world().instantiate(deadBody, object().parent(), object().position(), object().rotation());
    } catch (const std::exception& e) {
        // A missing body template must not keep the enemy standing.
        world().log().error("EnemyBodyReceiver on " + object().name() + ": " + e.what() + "; the body falls instead");
        deadBody.clear();
        return false;
    }
    world().destroy(object());
    return true;
}

engine::Routine EnemyBodyReceiver::fall() {
    const engine::Quat start = object().rotation();
    double t = 0;
    while (t < deathTime) {
        co_await engine::nextFrame();
        t += time().dt();
        float k = static_cast<float>(std::min(1.0, t / std::max(1e-3f, deathTime)));
        object().setRotation(start * engine::Quat::axisAngle({1, 0, 0}, 90 * k));
    }
}

// --- Hit zones --------------------------------------------------------------------

ENGINE_DEFINE_KIND(EnemyHitZone)
void EnemyHitZone::describe(engine::TypeBuilder<EnemyHitZone>& t) {
    t.field("zone", &EnemyHitZone::zone)
        .field("multiplier", &EnemyHitZone::multiplier)
        .field("body", &EnemyHitZone::body)
        .operation("ApplyDamage", &EnemyHitZone::damageByName);
}

EnemyBodyReceiver* EnemyHitZone::receiver() {
    if (!body)
        for (SceneObject* o = &object(); o; o = o->parent())
            if (auto* b = o->get<EnemyBodyReceiver>()) {
                body = engine::Ref<EnemyBodyReceiver>(b);
                break;
            }
    return body.get();
}

void EnemyHitZone::ApplyDamage(float amount, Vec3 attackDirection, Vec3 attackerPosition, SceneObject* attacker,
                               bool isPlayer, bool isExplosion) {
    if (auto* b = receiver())
        b->ApplyDamage(amount * multiplier, attackDirection, attackerPosition, attacker, isPlayer, isExplosion,
                       &object(), 0);
}

void EnemyHitZone::damageByName(float amount) { ApplyDamage(amount, {}, object().position(), nullptr, false, false); }

// --- AI ---------------------------------------------------------------------------

const char* enemyStateName(EnemyState s) {
    for (const auto& [value, text] : engine::EnumNames<EnemyState>::names)
        if (value == s) return text.data();
    return "?";
}

ENGINE_DEFINE_KIND(EnemyAI)
void EnemyAI::describe(engine::TypeBuilder<EnemyAI>& t) {
    t.field("huntPlayer", &EnemyAI::huntPlayer)
        .field("shootingRange", &EnemyAI::shootingRange)
        .field("runSpeed", &EnemyAI::runSpeed)
        .field("walkSpeed", &EnemyAI::walkSpeed)
        .field("patrolPoints", &EnemyAI::patrolPoints)
        .field("patrolWait", &EnemyAI::patrolWait)
        .field("patrolRoute", &EnemyAI::patrolRoute)
        .field("sightRange", &EnemyAI::sightRange)
        .field("fieldOfView", &EnemyAI::fieldOfView)
        .field("eyeHeight", &EnemyAI::eyeHeight)
        .field("senseInterval", &EnemyAI::senseInterval)
        .field("state", &EnemyAI::state_);
}

void EnemyAI::onActivate() {
    // Looks spread over the interval, so a crowd doesn't look all in one frame.
    senseClock_ = world().random().range(0.0f, std::max(0.0f, senseInterval));
    setState(state_);
}

Vec3 EnemyAI::eye() const { return object().position() + Vec3{0, eyeHeight, 0}; }

PlayerController* EnemyAI::target() { return player_.get(); }

void EnemyAI::stop() {
    stopped_ = true;
    seesPlayer_ = false;
    setState(EnemyState::Dead);
}

void EnemyAI::setState(EnemyState s) {
    // The moment a guard takes up the hunt he shouts it, from where he stands.
    if (s == EnemyState::Hunt && state_ != EnemyState::Hunt) soundOn(object(), "guard_alert", 1, 1, kMouth);
    state_ = s;
}

void EnemyAI::onFrame() {
    if (stopped_) return;
    const float dt = time().dt();
    if (dt <= 0) return;
    senseClock_ -= dt;
    const bool lookNow = senseClock_ <= 0;
    if (lookNow) senseClock_ = std::max(senseClock_ + senseInterval, 0.0f);
    // Told to hunt, it knows where the player is at once.
    if (!player_ && (lookNow || huntPlayer)) player_ = engine::Ref<PlayerController>(findPlayer(world()));
    if (lookNow)
        if (auto* p = player_.get()) look(*p);
    PlayerController* p = player_.get();
    if (!p) seesPlayer_ = false;
    auto* agent = this->agent();
    const EnemyState before = state_;
    if (huntPlayer && p && !p->dead) {
        setState(EnemyState::Hunt);
        if (agent) hunt(*p, *agent);
    } else if (!patrolPoints.empty()) {
        setState(EnemyState::Patrol);
        if (agent) {
            if (before == EnemyState::Hunt) agent->resetPath();
            patrol(*agent);
        }
    } else {
        setState(EnemyState::Idle);
        if (agent && before != EnemyState::Idle) agent->resetPath();
    }
    if (stride_.step(object().position())) footstep(world(), object().position(), kSightMask, 0.6f);
    showState(dt);
}

void EnemyAI::showState(float dt) {
    if (!model_) {
        if (modelLooked_) return;
        modelLooked_ = true;
        model_ = engine::Ref<engine::anim::Model>(object().get<engine::anim::Model>());
        if (!model_) return;
        lastPosition_ = object().position();
    }
    engine::anim::Model* model = model_.get();
    if (!model) return;
    const Vec3 at = object().position();
    const bool moving = distance(flat(at), flat(lastPosition_)) > 0.3f * dt;
    lastPosition_ = at;
    const char* clip = "idle";
    if (state_ == EnemyState::Hunt)
        clip = moving ? "run" : "aim";
    else if (state_ == EnemyState::Patrol && moving)
        clip = "walk";
    if (shownClip_ != clip) {
        shownClip_ = clip;
        model->Play(clip);
    }
}

engine::NavAgent* EnemyAI::agent() {
    if (!agent_) agent_ = engine::Ref<engine::NavAgent>(object().get<engine::NavAgent>());
    return agent_.get();
}

void EnemyAI::look(PlayerController& player) {
    seesPlayer_ = false;
    if (player.dead) return;
    const Vec3 from = eye();
    const Vec3 to = player.eyePosition();
    const Vec3 d = to - from;
    const float dist = d.length();
    if (huntPlayer) {
        // A hunter keeps track of the player all around; it only needs a clear line.
        float reach = std::max(sightRange, shootingRange);
        if (auto* attack = object().get<EnemyAttack>()) reach = std::max(reach, attack->attackRange);
        if (dist > reach) return;
    } else {
        const float range = player.crouching ? sightRange * 0.5f : sightRange;
        if (dist > range) return;
        const Vec3 ahead = flat(object().forward()).normalized();
        const Vec3 toward = flat(d).normalized();
        if (toward.length() > 0 && degrees(std::acos(std::clamp(dot(ahead, toward), -1.0f, 1.0f))) > fieldOfView * 0.5f)
            return;
    }
    auto hit = engine::physics::PhysicsWorld::of(world()).linecast(from, to, kSightMask);
    SceneObject* seen = hit ? hit->object.get() : nullptr;
    seesPlayer_ = !hit || (seen && (seen == &player.object() || seen->isDescendantOf(player.object())));
    if (seesPlayer_) huntPlayer = true;
}

void EnemyAI::faceTowards(Vec3 point) {
    const Vec3 d = flat(point - object().position());
    if (d.length() < 1e-4f) return;
    object().setRotation(engine::Quat::euler(0, degrees(std::atan2(d.x, d.z)), 0));
}

void EnemyAI::hunt(PlayerController& player, engine::NavAgent& agent) {
    const Vec3 at = player.object().position();
    agent.speed = runSpeed;
    if (seesPlayer_ && distance(object().position(), at) <= shootingRange) {
        agent.isStopped = true;
        faceTowards(at);
        return;
    }
    agent.isStopped = false;
    agent.setDestination(at);
}

void EnemyAI::patrol(engine::NavAgent& agent) {
    agent.speed = walkSpeed;
    agent.isStopped = false;
    const std::size_t n = patrolPoints.size();
    SceneObject* point = patrolPoints[patrolIndex_ % n].get();
    if (!point) {
        ++patrolIndex_;
        return;
    }
    if (waitLeft_ > 0) {
        waitLeft_ -= time().dt();
        if (waitLeft_ <= 0) ++patrolIndex_;
        return;
    }
    agent.setDestination(point->position());
    if (!agent.pathPending() && agent.hasPath() && agent.remainingDistance() <= 0.3f)
        waitLeft_ = std::max(patrolWait, 1e-3f);
}

// --- Attack -----------------------------------------------------------------------

ENGINE_DEFINE_KIND(EnemyAttack)
void EnemyAttack::describe(engine::TypeBuilder<EnemyAttack>& t) {
    t.field("attackRange", &EnemyAttack::attackRange)
        .field("damage", &EnemyAttack::damage)
        .field("fireInterval", &EnemyAttack::fireInterval)
        .field("accuracy", &EnemyAttack::accuracy)
        .field("meleeRange", &EnemyAttack::meleeRange)
        .field("meleeDamage", &EnemyAttack::meleeDamage)
        .field("shotsFired", &EnemyAttack::shotsFired);
}

void EnemyAttack::onFrame() {
    if (!ai_) ai_ = engine::Ref<EnemyAI>(object().get<EnemyAI>());
    EnemyAI* ai = ai_.get();
    if (!ai || ai->current() != EnemyState::Hunt) return;
    const float dt = time().dt();
    if (dt <= 0) return;
    cooldown_ -= dt;
    if (cooldown_ > 0) return;
    PlayerController* player = ai->target();
    if (!player || player->dead || !ai->seesPlayer()) return;
    const float dist = distance(ai->eye(), player->eyePosition());
    if (dist > attackRange) return;
    cooldown_ = fireInterval;
    ++shotsFired;
    // Heard from the guard: the player can tell where the shot came from.
    soundOn(object(), dist <= meleeRange ? "impact_body" : "gunshot", 1, 1, kMouth);
    if (auto* model = object().get<engine::anim::Model>()) model->PlayOnce("fire");
    if (dist <= meleeRange)
        player->ApplyDamage(meleeDamage, &object(), true);
    else if (world().random().value() < accuracy)
        player->ApplyDamage(damage, &object(), false);
}

}  // namespace fps
