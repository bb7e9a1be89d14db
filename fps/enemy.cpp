/*
 * Runs enemies from first suspicion to fallen body. Each frame the AI looks if the budget shared
 * through Senses allows it, updates its awareness and its knowledge of the player, then moves by
 * its current state; the attack reads that state and sight, and fires only during a hunt. Blows
 * reach the body directly or through a hit zone that scales them, and those by the player or an
 * explosion alert the AI. Death shuts down AI, attack, navigation and colliders before a body is
 * left behind.
 */
#include "fps/enemy.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/model.hpp"
#include "engine/describe.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/particles.hpp"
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

// Drops the height, so that facings and distances built on it are measured along the ground.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// The death that suits the blow: shot from the front it falls back, from behind forward,
// an explosion or a hit from the side crumples it.
const char* deathClip(SceneObject& body, Vec3 attackDirection, bool explosion) {
    // A blow with no direction along the ground cannot be normalized, so it is caught here and
    // gets the sideways death.
    Vec3 d = flat(attackDirection);
    if (explosion || d.length() < 1e-4f) return "death3";
    // Both vectors have length one, so this is the cosine of the angle between them, and 0.5
    // stands for 60 degrees. A blow travelling along (0, 0, -1) at a body facing (0, 0, 1) gives
    // -1 and picks death1.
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

// The alert comes before the check for death, so even a killing blow tells the comrades. The
// victim's own shout waits for his next frame, and if he dies stop() keeps it from being made.
void EnemyBodyReceiver::ApplyDamage(const Damage& blow) {
    if (dead) return;
    hitPoints -= blow.amount;
    // A hurt enemy hunts, heading for where the blow came from; comrades who see him hit do too.
    if (blow.byPlayer || blow.explosion) {
        auto* ai = object().get<EnemyAI>();
        if (ai) ai->alert(blow.from);
        comradeHit(world(), object().position(), blow.from, ai);
    }
    // Only a part with a rigid body that moves is pushed. Blows passed on by a hit zone arrive
    // with zero force and skip this.
    if (blow.struck && blow.force != 0)
        if (auto* rb = blow.struck->get<engine::physics::RigidBody>(); rb && rb->moves())
            rb->addForce(blow.direction.normalized() * blow.force, engine::physics::ForceMode::Impulse);
    // Kept before die() runs, which picks the death clip from these two.
    lastBlow_ = blow.direction;
    lastBlowExplosion_ = blow.explosion;
    if (hitPoints <= 0) {
        die();
        return;
    }
    if (auto* model = object().get<engine::anim::Model>()) model->PlayOnce("hit");
}

void EnemyBodyReceiver::DieNow() {
    if (dead) return;
    // Lowers the points to zero but leaves a negative count alone: 60 becomes 0, -5 stays -5.
    hitPoints = std::min(hitPoints, 0.0f);
    die();
}

// Damage dealt by name carries no direction and no player or explosion flag, so it hurts without
// alerting anyone.
void EnemyBodyReceiver::damageByName(float amount) { ApplyDamage({.amount = amount, .from = object().position()}); }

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
    // On success the template has taken this enemy's place and the enemy is already handed to
    // destroy, so neither the corpse nor the fall below may follow.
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
        // The local scale can be copied as it stands because the corpse has the same parent.
        corpse.setLocalScale(o.localScale());
        auto& m = corpse.add<engine::anim::Model>();
        m.asset = model->asset;
        m.color = model->color;
        m.loop = false;
        m.clipName = deathClip(o, lastBlow_, lastBlowExplosion_);
        corpse.setActive(true);
        noteBody(world(), corpse);
        o.setActive(false);
        world().destroy(o, removeAfter);
        return;
    }
    // Without a model there is no death clip, so the object itself tips over and serves as the
    // body until it is removed.
    startRoutine(fall());
    noteBody(world(), object());
    world().destroy(object(), removeAfter);
}

// Returns true only when the template was instantiated. An empty name or a failure returns false,
// and die() goes on to leave a body in another way.
bool EnemyBodyReceiver::leaveDeadBody() {
    if (deadBody.empty()) return false;
    try {
        noteBody(world(), world().instantiate(deadBody, object().parent(), object().position(), object().rotation()));
    } catch (const std::exception& e) {
        // A missing body template must not keep the enemy standing.
        world().log().error("EnemyBodyReceiver on " + object().name() + ": " + e.what() + "; the body falls instead");
        deadBody.clear();
        return false;
    }
    world().destroy(object());
    return true;
}

// Turns the object a quarter turn about its own x axis over deathTime seconds, one step a frame.
// With a deathTime of zero the loop does not run and the object stays upright.
engine::Routine EnemyBodyReceiver::fall() {
    const engine::Quat start = object().rotation();
    double t = 0;
    while (t < deathTime) {
        co_await engine::nextFrame();
        t += time().dt();
        // With a deathTime of 2, half a second gives 0.25, or 22.5 degrees. The cap at 1 makes the
        // last step land on 90 however long its frame was. Each step turns from the starting
        // rotation, so rounding does not add up.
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

// A body set in the data wins; otherwise the nearest one on this object or its parents is found
// and remembered. With none the result is null and ApplyDamage drops the blow.
EnemyBodyReceiver* EnemyHitZone::receiver() {
    if (!body)
        for (SceneObject* o = &object(); o; o = o->parent())
            if (auto* b = o->get<EnemyBodyReceiver>()) {
                body = engine::Ref<EnemyBodyReceiver>(b);
                break;
            }
    return body.get();
}

void EnemyHitZone::ApplyDamage(const Damage& blow) {
    if (auto* b = receiver()) {
        Damage passed = blow;
        // The caller's blow stays unchanged, as only this copy is scaled: an amount of 30 with a
        // multiplier of 2 takes 60 points.
        passed.amount *= multiplier;
        passed.struck = &object();
        // Zero force keeps the body from pushing the zone's object.
        passed.force = 0;
        b->ApplyDamage(passed);
    }
}

void EnemyHitZone::damageByName(float amount) { ApplyDamage({.amount = amount, .from = object().position()}); }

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
        .field("patrolRoute", &EnemyAI::patrolRoute)
        .field("patrolWait", &EnemyAI::patrolWait)
        .field("patrolRoute", &EnemyAI::patrolRoute)
        .field("sightRange", &EnemyAI::sightRange)
        .field("fieldOfView", &EnemyAI::fieldOfView)
        .field("eyeHeight", &EnemyAI::eyeHeight)
        .field("senseInterval", &EnemyAI::senseInterval)
        .field("loseTime", &EnemyAI::loseTime)
        .field("searchTime", &EnemyAI::searchTime)
        .field("awareness", &EnemyAI::awareness)
        .field("state", &EnemyAI::state_);
}

namespace {

// How fast a clear view fills the meter: half a fill a reaction time at the edge of sight,
// four close up.
constexpr float kEdgeRate = 0.5f;
constexpr float kCloseRate = 3.5f;
// Applied at each look, so a nearly full meter takes about four seconds to drain.
constexpr float kForgetRate = 0.25f;      // meter lost per second out of sight
constexpr float kHeardAwareness = 0.35f;  // a noise makes a guard this wary at least
constexpr float kTurnTime = 0.8f;         // a suspicious guard stares before he walks to look
constexpr float kInvestigateTime = 12;    // and gives up walking after this long
constexpr float kSearchTurn = 75;         // degrees a second, looking round

}  // namespace

void EnemyAI::onActivate() {
    // Looks spread over the interval, so a crowd doesn't look all in one frame.
    senseClock_ = world().random().range(0.0f, std::max(0.0f, senseInterval));
    setState(state_);
    Senses::of(world()).enlist(*this);
}

// Pairs with the enlisting in onActivate. find may give null, and then there is no list to leave.
void EnemyAI::onDeactivate() {
    if (Senses* senses = Senses::find(world())) senses->dismiss(*this);
}

Vec3 EnemyAI::eye() const { return object().position() + Vec3{0, eyeHeight, 0}; }

PlayerController* EnemyAI::target() { return player_.get(); }

// Final for this guard: onFrame, alert, suspect and hear all return early once stopped_ is set, so
// a late noise or blow cannot bring him back.
void EnemyAI::stop() {
    stopped_ = true;
    seesPlayer_ = false;
    awareness = 0;
    setState(EnemyState::Dead);
}

void EnemyAI::setState(EnemyState s) {
    // The moment a guard takes up the hunt he shouts it, from where he stands.
    if (s == EnemyState::Hunt && state_ != EnemyState::Hunt) soundOn(object(), "guard_alert", 1, 1, kMouth);
    // onFrame sets Hunt, Patrol and Idle again each frame, so the clock and the arrival flag are
    // reset only on a real change.
    if (s != state_) {
        stateTime_ = 0;
        arrived_ = false;
    }
    state_ = s;
}

// Searches the parents once and remembers a miss too, so tuning added above the guard after the
// first call is not picked up.
StealthTuning* EnemyAI::tuning() {
    if (!tuningLooked_) {
        tuningLooked_ = true;
        for (SceneObject* o = object().parent(); o; o = o->parent())
            if (auto* t = o->get<StealthTuning>()) {
                tuning_ = engine::Ref<StealthTuning>(t);
                break;
            }
    }
    return tuning_.get();
}

// Tuning found on a parent replaces the guard's own sight range.
float EnemyAI::viewRange() {
    StealthTuning* t = tuning();
    return t ? t->sightRange : sightRange;
}

float EnemyAI::hearingScale() {
    StealthTuning* t = tuning();
    return t ? std::max(0.0f, t->hearing) : 1.0f;
}

bool EnemyAI::takedownsAllowed() {
    StealthTuning* t = tuning();
    return !t || t->takedowns;
}

// A guard already hunting only gets a fresh lead. Returning before sensesHunt_ is set means a hunt
// ordered from outside keeps no time limit, and a hunter hit again does not shout again.
void EnemyAI::alert(Vec3 lead) {
    if (stopped_) return;
    lastKnown_ = lead;
    lostFor_ = 0;
    awareness = 1;
    if (huntPlayer) return;
    huntPlayer = true;
    sensesHunt_ = true;
    shoutPending_ = true;  // his comrades in earshot hear it at his step, within the frame's shouts
}

// A guard who is already suspicious only gets a new point to look at. His clock runs on, so
// repeated noises do not extend the time he may spend investigating.
void EnemyAI::suspect(Vec3 point) {
    if (stopped_ || huntPlayer) return;
    interest_ = point;
    if (state_ != EnemyState::Suspicious) setState(EnemyState::Suspicious);
}

// Gunshots and shouts start a hunt at once, while footsteps and impacts only raise suspicion. A
// guard alerted by a shout shouts in turn unless he was hunting already, so an alarm can pass from
// one to the next.
void EnemyAI::hear(const Noise& noise) {
    if (stopped_) return;
    switch (noise.kind) {
        case NoiseKind::Gunshot:
        case NoiseKind::Shout:
            alert(noise.lead);
            break;
        case NoiseKind::Footstep:
        case NoiseKind::Impact:
            if (huntPlayer) break;
            // Raises a meter of 0.1 to 0.35 but leaves one of 0.6 alone.
            awareness = std::max(awareness, kHeardAwareness);
            suspect(noise.lead);
            break;
    }
}

// Tests go from cheap to costly: range, angle, then the ray. Anything the ray meets counts as
// blocking, so the point must lie clear of surfaces.
bool EnemyAI::canSee(Vec3 point, float range) {
    const Vec3 from = eye();
    const Vec3 d = point - from;
    if (d.length() > range) return false;
    const Vec3 ahead = flat(object().forward()).normalized();
    const Vec3 toward = flat(d).normalized();
    // fieldOfView is the whole angle, so 110 allows 55 degrees to each side. A point straight
    // above or below has no direction along the ground and skips this test. The clamp keeps
    // rounding from pushing acos out of its domain.
    if (toward.length() > 0 && degrees(std::acos(std::clamp(dot(ahead, toward), -1.0f, 1.0f))) > fieldOfView * 0.5f)
        return false;
    return !engine::physics::PhysicsWorld::of(world()).linecast(from, point, kSightMask);
}

// A patrolRoute takes precedence over patrolPoints even when refused: the size is then 0, with no
// fallback to the points.
std::size_t EnemyAI::routeSize() const {
    if (!patrolRoute.empty()) return routeRefused_ ? 0 : patrolRoute.size();
    return patrolPoints.size();
}

bool EnemyAI::hasRoute() const { return routeSize() > 0; }

// The index wraps, so patrol can count up without end: index 5 on a route of 3 is point 2. False
// means there is no usable point, either because its object is gone or because settle() has not
// filled route_ yet.
bool EnemyAI::routePoint(std::size_t i, Vec3& out) const {
    const std::size_t n = routeSize();
    if (n == 0) return false;
    if (!patrolRoute.empty()) {
        if (route_.size() != n) return false;
        out = route_[i % n];
        return true;
    }
    SceneObject* p = patrolPoints[i % n].get();
    if (!p) return false;
    out = p->position();
    return true;
}

// Runs once, in the first frame with time passing, and fixes the post he returns to. An empty
// reason at the end means the route is accepted; otherwise he holds his post.
void EnemyAI::settle() {
    settled_ = true;
    post_ = object().position();
    postRotation_ = object().rotation();
    if (patrolRoute.empty()) return;
    route_.clear();
    // Route points are given in the parent's space and turned into world positions once, so they
    // do not follow a parent that moves later.
    for (Vec3 p : patrolRoute) route_.push_back(object().parent() ? object().parent()->transformPoint(p) : p);
    auto point = [](Vec3 v) {
        auto num = [](float f) { return engine::detail::floatJson(f).dump(); };
        return "[" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + "]";
    };
    std::string why;
    auto* nav = world().services().find<engine::NavigationSystem>();
    if (patrolRoute.size() < 2) {
        why = "its patrol route has " + std::to_string(patrolRoute.size()) + " point, two are needed";
    } else if (!nav) {
        why = "there is no navigation mesh to walk its route on";
    } else {
        const engine::NavMesh& mesh = nav->mesh();
        const engine::NavLocation at = mesh.locate(post_);
        if (!at) {
            why = "its post " + point(post_) + " is off the navigation mesh";
        } else {
            // Each point is planned from the post, and only a complete path passes. The first
            // failure fills the reason and ends the loop; the message counts from 1 and shows the
            // point as entered, before the change to world space.
            for (std::size_t i = 0; i < patrolRoute.size() && why.empty(); ++i)
                if (mesh.plan(at, route_[i]).status != engine::NavPathStatus::Complete)
                    why = "point " + std::to_string(i + 1) + " " + point(patrolRoute[i]) +
                          " of its route cannot be reached";
        }
    }
    if (why.empty()) return;
    // From here on routeSize() is 0, so onFrame leaves him Idle instead of on Patrol.
    routeRefused_ = true;
    // The mission is the root that tunes its guards, else the top of the guard's tree.
    const SceneObject* mission = &object();
    while (mission->parent()) mission = mission->parent();
    if (StealthTuning* t = tuning()) mission = &t->object();
    world().log().info("mission '" + mission->name() + "', guard '" + object().name() + "' holds its post: " + why);
}

void EnemyAI::startSearch(Vec3 at) {
    interest_ = at;
    setState(EnemyState::Search);
    // Drops the path of the hunt or the investigation, so that search() plans its own.
    if (auto* a = agent()) a->resetPath();
}

// Looking comes first so that the hunt's timing and the choice of state use this frame's sight.
// The animation comes last, once the state is settled.
void EnemyAI::onFrame() {
    if (stopped_) return;
    const float dt = time().dt();
    if (dt <= 0) return;
    if (!settled_) settle();
    senseClock_ -= dt;
    // A look that finds the frame's budget spent waits for the next frame.
    const bool lookNow = senseClock_ <= 0 && Senses::of(world()).takeLook();
    // Adding the interval keeps the average pace: at -0.02 with an interval of 0.2 the next look
    // is due in 0.18 seconds. After a long wait the clock stops at 0, so at most one look follows
    // at once.
    if (lookNow) senseClock_ = std::max(senseClock_ + senseInterval, 0.0f);
    // Told to hunt, it knows where the player is at once.
    if (!player_ && (lookNow || huntPlayer)) player_ = engine::Ref<PlayerController>(findPlayer(world()));
    if (lookNow) {
        if (auto* p = player_.get()) look(*p);
        lookForBodies();
    }
    // A shout refused by the frame's budget stays pending and is tried again next frame.
    if (shoutPending_ && Senses::of(world()).takeShout()) {
        shoutPending_ = false;
        makeNoise(world(), {.at = eye(), .radius = kShoutRadius, .kind = NoiseKind::Shout, .lead = lastKnown_});
    }
    PlayerController* p = player_.get();
    if (!p) seesPlayer_ = false;
    auto* agent = this->agent();
    // A hunt of his own making ends once he has lost the player long enough.
    if (huntPlayer && sensesHunt_ && p && !p->dead) {
        if (seesPlayer_) {
            lastKnown_ = p->object().position();
            lostFor_ = 0;
        } else if ((lostFor_ += dt) >= loseTime) {
            huntPlayer = false;
            sensesHunt_ = false;
            // Just short of full, so a little more sight is enough to start the hunt again.
            awareness = std::min(awareness, 0.99f);
            startSearch(lastKnown_);
        }
    }
    // Taken before setState overwrites it, so the branches below can tell when a hunt has just
    // ended and drop its path.
    const EnemyState before = state_;
    // A hunt overrides every other state. When the player is dead or not found the state may still
    // be Hunt, which matches none of the next three branches and so falls through to Patrol or
    // Idle.
    if (huntPlayer && p && !p->dead) {
        setState(EnemyState::Hunt);
        awareness = 1;
        if (agent) hunt(*p, *agent);
    } else if (state_ == EnemyState::Suspicious) {
        investigate(agent, dt);
    } else if (state_ == EnemyState::Search) {
        search(agent, dt);
    } else if (state_ == EnemyState::Return) {
        goBack(agent);
    } else if (hasRoute()) {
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

// Stares at the point for 0.8 seconds, then walks there. Arriving, finding no way or running out
// of time all lead on to a search at that point.
void EnemyAI::investigate(engine::NavAgent* agent, float dt) {
    stateTime_ += dt;
    if (stateTime_ < kTurnTime || !agent) {
        if (agent) agent->isStopped = true;
        faceTowards(interest_);
        // A guard who cannot walk keeps staring for as long as a search would last, then gives up.
        if (!agent && stateTime_ >= kTurnTime + searchTime) setState(EnemyState::Return);
        return;
    }
    agent->speed = walkSpeed;
    agent->isStopped = false;
    agent->setDestination(interest_);
    const bool there = distance(flat(object().position()), flat(interest_)) < 1.5f ||
                       (!agent->pathPending() && agent->hasPath() && agent->remainingDistance() <= 1.0f);
    // A path may not exist right after it is asked for, so its absence counts only half a second
    // into the walk.
    const bool noWay = !agent->pathPending() && !agent->hasPath() && stateTime_ > kTurnTime + 0.5f;
    if (there || noWay || stateTime_ > kInvestigateTime) startSearch(interest_);
}

// Has two phases split by arrived_: walking to the point, then turning on the spot. Without an
// agent the first is skipped.
void EnemyAI::search(engine::NavAgent* agent, float dt) {
    stateTime_ += dt;
    if (!arrived_ && agent) {
        agent->speed = walkSpeed;
        agent->isStopped = false;
        agent->setDestination(interest_);
        const bool there = distance(flat(object().position()), flat(interest_)) < 1.2f ||
                           (!agent->pathPending() && agent->hasPath() && agent->remainingDistance() <= 0.8f);
        const bool noWay = !agent->pathPending() && !agent->hasPath() && stateTime_ > 0.5f;
        if (there || noWay || stateTime_ > kInvestigateTime) {
            arrived_ = true;
            // Restarted so that searchTime counts from the arrival, not from the start of the
            // walk.
            stateTime_ = 0;
            agent->resetPath();
        }
        return;
    }
    arrived_ = true;
    if (agent) agent->isStopped = true;
    // Looking round where the player was.
    object().setRotation(engine::Quat::euler(0, object().eulerAngles().y + kSearchTurn * dt, 0));
    // At 75 degrees a second a full turn takes 4.8 seconds; a shorter searchTime ends the search
    // before he has looked all round.
    if (stateTime_ >= searchTime) {
        setState(EnemyState::Return);
        if (agent) agent->resetPath();
    }
}

// A guard with a route takes it up again at the point he was heading for. One without walks back
// to his post and goes Idle there.
void EnemyAI::goBack(engine::NavAgent* agent) {
    awareness = 0;
    if (hasRoute()) {
        setState(EnemyState::Patrol);
        waitLeft_ = 0;
        return;
    }
    if (agent) {
        agent->speed = walkSpeed;
        agent->isStopped = false;
        agent->setDestination(post_);
    }
    const bool there = distance(flat(object().position()), flat(post_)) < 0.4f;
    const bool noWay = agent && !agent->pathPending() && !agent->hasPath() && !there;
    if (!agent || there || noWay) {
        // The old facing is restored only at the post or when he cannot walk. A guard with no way
        // back goes Idle where he stands, facing as he is.
        if (there || !agent) object().setRotation(postRotation_);
        if (agent) agent->resetPath();
        setState(EnemyState::Idle);
    }
}

void EnemyAI::showState(float dt) {
    if (!model_) {
        if (modelLooked_) return;
        modelLooked_ = true;
        model_ = engine::Ref<engine::anim::Model>(object().get<engine::anim::Model>());
        if (!model_) return;
        // Starts from the present position, so the first comparison does not read as a sudden
        // move.
        lastPosition_ = object().position();
    }
    engine::anim::Model* model = model_.get();
    if (!model) return;
    const Vec3 at = object().position();
    // Scaled by the frame time, so the limit is a speed of 0.3 a second: at 0.02 seconds a frame,
    // a move of more than 0.006.
    const bool moving = distance(flat(at), flat(lastPosition_)) > 0.3f * dt;
    lastPosition_ = at;
    const char* clip = "idle";
    if (state_ == EnemyState::Hunt)
        clip = moving ? "run" : "aim";
    else if (moving)
        clip = "walk";
    // Play is called only on a change; calling it each frame would ask for the same clip again and
    // again.
    if (shownClip_ != clip) {
        shownClip_ = clip;
        model->Play(clip);
    }
}

engine::NavAgent* EnemyAI::agent() {
    if (!agent_) agent_ = engine::Ref<engine::NavAgent>(object().get<engine::NavAgent>());
    return agent_.get();
}

// Decides seesPlayer_ afresh and, outside a hunt, moves the awareness meter. Each early way out
// leaves seesPlayer_ false.
void EnemyAI::look(PlayerController& player) {
    const double now = time().total();
    // Looks are spaced out and may be delayed, so the meter moves by the time since the last one,
    // not by the frame's. The first look has no predecessor and counts as one interval.
    const float elapsed = lastLook_ < 0 ? senseInterval : static_cast<float>(now - lastLook_);
    lastLook_ = now;
    seesPlayer_ = false;
    auto forget = [&] {
        if (!huntPlayer) awareness = std::max(0.0f, awareness - kForgetRate * elapsed);
    };
    if (player.dead) return forget();
    const Vec3 from = eye();
    const Vec3 to = player.eyePosition();
    const float dist = (to - from).length();
    auto& physics = engine::physics::PhysicsWorld::of(world());
    // A ray that ends on the player or one of his parts is a clear view, since nothing else
    // stopped it first.
    auto clear = [&](Vec3 point) {
        auto hit = physics.linecast(from, point, kSightMask);
        SceneObject* seen = hit ? hit->object.get() : nullptr;
        return !hit || (seen && (seen == &player.object() || seen->isDescendantOf(player.object())));
    };
    if (huntPlayer) {
        // A hunter keeps track of the player all around; it only needs a clear line.
        float reach = std::max(sightRange, shootingRange);
        // The attack's range counts too, because EnemyAttack fires only while seesPlayer_ holds
        // and a shorter reach here would cut its range.
        if (!attack_) attack_ = engine::Ref<EnemyAttack>(object().get<EnemyAttack>());
        if (auto* attack = attack_.get()) reach = std::max(reach, attack->attackRange);
        if (dist > reach) return;
        seesPlayer_ = clear(to);
        return;
    }
    // Crouching halves the distance he is seen from, shade shortens it more.
    float reach = viewRange() * (player.crouching ? 0.5f : 1.0f);
    // Tested before the shade as well, so that shade is worked out only for a player near enough
    // to matter.
    if (dist > reach) return forget();
    reach *= shadeAt(world(), player.object().position());
    if (dist > reach || reach <= 0) return forget();
    const Vec3 ahead = flat(object().forward()).normalized();
    const Vec3 toward = flat(to - from).normalized();
    if (toward.length() > 0 && degrees(std::acos(std::clamp(dot(ahead, toward), -1.0f, 1.0f))) > fieldOfView * 0.5f)
        return forget();
    // Cover: his head and his chest, each half of what is seen of him.
    const Vec3 chest = player.object().position() + Vec3{0, player.crouching ? 0.5f : 0.9f, 0};
    const float shown = (clear(to) ? 0.5f : 0.0f) + (clear(chest) ? 0.5f : 0.0f);
    if (shown <= 0) return forget();
    seesPlayer_ = true;
    // Squaring the nearness makes the fill steep close up. In full view at 10 of a reach of 20,
    // the rate is 0.5 + 3.5 * 0.25 = 1.375, so a reaction time of 1 second fills the meter in
    // about 0.73 seconds; with only the head showing it takes twice as long.
    const float nearness = 1 - dist / reach;
    const float rate = shown * (kEdgeRate + kCloseRate * nearness * nearness) / std::max(0.05f, reactionTime());
    awareness = std::min(1.0f, awareness + rate * elapsed);
    if (awareness >= 1)
        alert(player.object().position());
    else
        suspect(player.object().position());
}

float EnemyAI::reactionTime() {
    StealthTuning* t = tuning();
    return t ? t->reactionTime : 1.0f;
}

// Each body alerts a guard once: its id is remembered when he sees it, and one still out of sight
// is tried again at the next look.
void EnemyAI::lookForBodies() {
    Senses* senses = Senses::find(world());
    if (!senses) return;
    const float range = viewRange();
    for (const Senses::Body& b : senses->bodies()) {
        if (std::find(bodiesSeen_.begin(), bodiesSeen_.end(), b.id) != bodiesSeen_.end()) continue;
        SceneObject* body = b.object.get();
        if (!body || body == &object()) continue;
        // Raised a little so that the ray does not end in the ground the body lies on.
        const Vec3 at = body->position() + Vec3{0, 0.3f, 0};
        if (!canSee(at, range)) continue;
        bodiesSeen_.push_back(b.id);
        alert(body->position());
    }
}

void EnemyAI::faceTowards(Vec3 point) {
    const Vec3 d = flat(point - object().position());
    // Standing on the point gives no direction to turn to, so the facing stays.
    if (d.length() < 1e-4f) return;
    // Zero degrees faces along z, so a point straight along x gives 90.
    object().setRotation(engine::Quat::euler(0, degrees(std::atan2(d.x, d.z)), 0));
}

// Stops and aims while the player is in sight and within shootingRange, otherwise runs on. Sight
// comes from the latest look, so it can be a few frames old.
void EnemyAI::hunt(PlayerController& player, engine::NavAgent& agent) {
    const Vec3 at = player.object().position();
    agent.speed = runSpeed;
    if (seesPlayer_ && distance(object().position(), at) <= shootingRange) {
        agent.isStopped = true;
        faceTowards(at);
        return;
    }
    agent.isStopped = false;
    // Alerted by his own senses he goes where he last knew the player to be; the alarm
    // tells everyone where the player is.
    agent.setDestination(sensesHunt_ && !seesPlayer_ ? lastKnown_ : at);
}

void EnemyAI::patrol(engine::NavAgent& agent) {
    agent.speed = walkSpeed;
    agent.isStopped = false;
    Vec3 point;
    // A point whose object is gone is passed over, and the next one is tried in the following
    // frame.
    if (!routePoint(patrolIndex_, point)) {
        ++patrolIndex_;
        return;
    }
    if (waitLeft_ > 0) {
        waitLeft_ -= time().dt();
        // The index moves on only when the wait is over, so a guard called away while waiting
        // still has the same point next.
        if (waitLeft_ <= 0) ++patrolIndex_;
        return;
    }
    agent.setDestination(point);
    // The wait must be above zero even for a patrolWait of 0, because only the end of a wait moves
    // the guard on to the next point.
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
    // Runs down only during a hunt, and goes on below zero while there is no target, so a guard
    // who has waited long enough fires as soon as he sees the player.
    cooldown_ -= dt;
    if (cooldown_ > 0) return;
    PlayerController* player = ai->target();
    if (!player || player->dead || !ai->seesPlayer()) return;
    const float dist = distance(ai->eye(), player->eyePosition());
    if (dist > attackRange) return;
    // Set, not added to, so time spent without a target does not build up into a burst.
    cooldown_ = fireInterval;
    ++shotsFired;
    // Heard from the guard: the player can tell where the shot came from.
    soundOn(object(), dist <= meleeRange ? "impact_body" : "gunshot", 1, 1, kMouth);
    auto* model = object().get<engine::anim::Model>();
    if (model) model->PlayOnce("fire");
    // A strike at arm's length makes no accuracy roll and shows no flash or tracer.
    if (dist <= meleeRange) {
        applyDamage(player->object(), {.amount = meleeDamage, .attacker = &object(), .melee = true});
        return;
    }
    const bool hits = world().random().value() < accuracy;
    showShot(model, player->eyePosition(), hits);
    // No ray is cast for the bullet: a won roll is a hit, resting on the line of sight found by
    // the guard's latest look.
    if (hits) applyDamage(player->object(), {.amount = damage, .attacker = &object()});
}

// The flash at the guard's muzzle and a tracer to the player's eye, or past his shoulder on
// a miss: seen only, so it takes nothing from the game's random numbers.
void EnemyAttack::showShot(engine::anim::Model* model, Vec3 target, bool hits) {
    // Needs no null check, as onFrame has returned already when there is no AI.
    EnemyAI* ai = ai_.get();
    const std::optional<Vec3> node = model ? model->nodePosition("muzzle") : std::nullopt;
    // Without a muzzle node on the model, the flash starts half a unit ahead of the eye.
    const Vec3 muzzle = node ? *node : ai->eye() + object().forward() * 0.5f;
    const Vec3 way = (target - muzzle).normalized();
    // Lies at right angles to the shot along the ground: a shot along (0, 0, 1) gives (1, 0, 0),
    // so a miss passes 0.7 to that side, a little higher, and ends 20 beyond the target.
    const Vec3 side = Vec3{way.z, 0, -way.x}.normalized();
    const Vec3 end = hits ? target : target + side * 0.7f + Vec3{0, 0.25f, 0} + way * 20.0f;
    auto& particles = engine::render::Particles::of(world());
    particles.burst(engine::render::Burst::MuzzleFlash, muzzle, way, 0.8f);
    particles.tracer(muzzle, end);
}

}  // namespace fps
