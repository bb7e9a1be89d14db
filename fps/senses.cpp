/*
 * Carries what happens in the level to the guards through the world's Senses book. Noises and hits
 * on a comrade walk its guard list, test reach or view, and call the guard's own reaction; the
 * takedown and the HUD's alert mark read the same list. Queries go through Senses::find and treat
 * a world without a book as having nothing to perceive, while adding a shade or a body creates the
 * book. The book also counts the per-frame budgets for looks and shouts.
 */
#include "fps/senses.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/describe.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/world.hpp"
#include "fps/damage.hpp"
#include "fps/enemy.hpp"
#include "fps/layers.hpp"
#include "fps/player_controller.hpp"

namespace fps {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

namespace {

// Noises pass through people, not through the level.
constexpr physics::LayerMask kWallMask = ~(physics::layerBit(kLayerEnemy) | physics::layerBit(kLayerPlayer));

// Drops the height, so the takedown's distances and angles are taken on the level and a glance up
// or down does not spoil the facing test.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

// --- Tuning and shade -------------------------------------------------------------

ENGINE_DEFINE_KIND(StealthTuning)
void StealthTuning::describe(engine::TypeBuilder<StealthTuning>& t) {
    t.field("sightRange", &StealthTuning::sightRange)
        .field("reactionTime", &StealthTuning::reactionTime)
        .field("hearing", &StealthTuning::hearing)
        .field("takedowns", &StealthTuning::takedowns);
}

ENGINE_DEFINE_KIND(Shade)
void Shade::describe(engine::TypeBuilder<Shade>& t) {
    t.field("size", &Shade::size).field("visibility", &Shade::visibility);
}

// The box is aligned to the world axes whatever the object's rotation, and centred on its
// position: a size of 4, 3, 4 reaches 2 m to each side and 1.5 m up and down, edges included.
bool Shade::contains(Vec3 point) const {
    const Vec3 d = point - object().position();
    return std::fabs(d.x) <= size.x * 0.5f && std::fabs(d.y) <= size.y * 0.5f && std::fabs(d.z) <= size.z * 0.5f;
}

// Shades keep their own list, so a guard's look walks no scene tree.
void Shade::onActivate() { Senses::of(world()).addShade(*this); }
// Uses find, not of: a shade going away must not create a book just to be taken off it.
void Shade::onDeactivate() {
    if (Senses* senses = Senses::find(world())) senses->removeShade(*this);
}

// Overlapping shades do not multiply; the darkest one wins, so 0.4 and 0.7 together give 0.4. The
// clamp keeps a shade from making the player easier to see than in the open.
float shadeAt(engine::World& world, Vec3 point) {
    Senses* senses = Senses::find(world);
    float v = 1;
    if (senses)
        for (const auto& ref : senses->shades())
            if (Shade* s = ref.get(); s && s->enabled() && s->contains(point))
                v = std::min(v, std::clamp(s->visibility, 0.0f, 1.0f));
    return v;
}

float shotNoiseRadius(std::string_view shotSound) {
    // Metres in the open: a silenced pistol is heard by the next room at most, a sniper's
    // shot from afar tells little, the rifle and the shotgun wake the site.
    struct Row {
        std::string_view clip;
        float radius;
    };
    static constexpr Row kRows[] = {{"shot_suppressed", 4}, {"shot_sniper", 7}, {"shot_pistol", 18},
                                    {"shot_smg", 24},       {"shot_rifle", 32}, {"shot_shotgun", 36}};
    for (const Row& r : kRows)
        if (r.clip == shotSound) return r.radius;
    // A clip the table does not name exactly counts as loud as the pistol.
    return 18;
}

// --- Noises, comrades, bodies -----------------------------------------------------

void makeNoise(engine::World& world, const Noise& noise) {
    Senses* senses = Senses::find(world);
    if (!senses || noise.radius <= 0) return;
    auto& phys = physics::PhysicsWorld::of(world);
    // Read by index, not copied: a crowd's shouts would copy the whole book each time, and a
    // hearer's reaction enlists and dismisses no one.
    const std::vector<engine::Ref<EnemyAI>>& guards = senses->guards();
    for (std::size_t i = 0; i < guards.size(); ++i) {
        EnemyAI* g = guards[i].get();
        if (!g || g->current() == EnemyState::Dead) continue;
        const Vec3 ear = g->eye();
        const float d = distance(noise.at, ear);
        float reach = noise.radius * g->hearingScale();
        // The open reach is tested first, so a ray is cast only for guards near enough to hear at
        // all. With a hearing scale of 1, a shotgun's 36 m shrinks to 12.6 m behind a wall: a
        // guard 10 m away still hears it, one 20 m away does not.
        if (d > reach) continue;
        if (phys.linecast(noise.at, ear, kWallMask)) {
            reach *= kWallDamping;
            if (d > reach) continue;
        }
        g->hear(noise);
    }
}

void comradeHit(engine::World& world, Vec3 at, Vec3 from, const EnemyAI* victim) {
    Senses* senses = Senses::find(world);
    if (!senses) return;
    const std::vector<engine::Ref<EnemyAI>>& guards = senses->guards();
    for (std::size_t i = 0; i < guards.size(); ++i) {
        EnemyAI* g = guards[i].get();
        if (!g || g == victim || g->current() == EnemyState::Dead) continue;
        // The look goes to a point 1 m above `at`, but the alert passes on where the blow came
        // from, so the guard is sent after the source and not to the victim.
        if (g->canSee(at + Vec3{0, 1, 0}, g->viewRange())) g->alert(from);
    }
}

void noteBody(engine::World& world, SceneObject& body) { Senses::of(world).addBody(body); }

// --- Takedown ---------------------------------------------------------------------

EnemyAI* takedownTarget(PlayerController& player) {
    if (player.dead) return nullptr;
    Senses* senses = Senses::find(player.world());
    if (!senses) return nullptr;
    const Vec3 at = player.object().position();
    const Vec3 aim = flat(player.aimDirection()).normalized();
    EnemyAI* best = nullptr;
    // Starting from the full reach lets one comparison both reject guards too far off and keep the
    // nearest so far.
    float bestDistance = kTakedownReach;
    for (const auto& ref : senses->guards()) {
        EnemyAI* g = ref.get();
        if (!g || !g->unaware() || !g->takedownsAllowed()) continue;
        const Vec3 toGuard = flat(g->object().position() - at);
        const float d = toGuard.length();
        // The lower bound guards the divisions by d below, which have no direction to work with
        // when the two stand on the same spot.
        if (d > bestDistance || d < 1e-3f) continue;
        // The player faces him, and stands at his back.
        if (dot(aim, toGuard / d) < 0.6f) continue;
        // The guard must face roughly the same way as the line from player to guard, within 60
        // degrees, which puts the player behind him. The facing test above allows the player about
        // 53 degrees.
        if (dot(flat(g->object().forward()).normalized(), toGuard / d) < 0.5f) continue;
        best = g;
        bestDistance = d;
    }
    return best;
}

bool takedown(PlayerController& player) {
    EnemyAI* g = takedownTarget(player);
    if (!g) return false;
    auto* body = g->object().get<EnemyBodyReceiver>();
    if (!body) return false;
    const Vec3 dir = flat(g->object().position() - player.object().position()).normalized();
    // A quiet blow: no noise, and he falls forward, away from the player.
    g->stop();
    // One point more than he has left, so 100 hit points take 101 damage; the max keeps the amount
    // positive if they are already below zero.
    body->ApplyDamage({.amount = std::max(body->hitPoints, 0.0f) + 1,
                       .direction = dir,
                       .from = player.object().position(),
                       .attacker = &player.object(),
                       .melee = true});
    return true;
}

float highestAwareness(engine::World& world) {
    Senses* senses = Senses::find(world);
    if (!senses) return 0;
    float most = 0;
    for (const auto& ref : senses->guards())
        if (EnemyAI* g = ref.get(); g && g->current() != EnemyState::Dead) most = std::max(most, g->awareness);
    return most;
}

// --- The book ---------------------------------------------------------------------

Senses::Senses(engine::World& world) : world_(world) { world_.services().set<Senses>(this); }
// Clears the service only while it still points here, so a book that has since taken its place
// stays registered.
Senses::~Senses() {
    if (world_.services().find<Senses>() == this) world_.services().set<Senses>(nullptr);
}

Senses* Senses::find(engine::World& world) { return world.services().find<Senses>(); }

// The constructor registers the new book as the world's service, so later calls find it. The world
// takes ownership through adopt; the reference is taken before the pointer is moved away.
Senses& Senses::of(engine::World& world) {
    if (Senses* s = find(world)) return *s;
    auto owned = std::make_shared<Senses>(world);
    Senses& ref = *owned;
    world.adopt(std::move(owned));
    return ref;
}

// The count restarts on the first call of a new frame, so no one has to reset it. With a limit of
// 12, twelve calls in a frame return true and the thirteenth is refused and counted as deferred. A
// limit of 0 or less means no limit.
bool Senses::takeShout() {
    const std::int64_t frame = world_.time().frameCount();
    if (frame != shoutFrame_) {
        shoutFrame_ = frame;
        shoutsThisFrame_ = 0;
    }
    if (shoutsPerFrame > 0 && shoutsThisFrame_ >= shoutsPerFrame) {
        ++shoutsDeferred_;
        return false;
    }
    ++shoutsThisFrame_;
    return true;
}

// Works like takeShout with its own frame and count, so shouts do not use up looks. Each call that
// returns true spends one look, so ask only when about to cast.
bool Senses::takeLook() {
    const std::int64_t frame = world_.time().frameCount();
    if (frame != frame_) {
        frame_ = frame;
        looksThisFrame_ = 0;
    }
    if (looksPerFrame > 0 && looksThisFrame_ >= looksPerFrame) {
        ++looksDeferred_;
        return false;
    }
    ++looksThisFrame_;
    ++looksTaken_;
    return true;
}

// A guard already listed keeps his place; a new one goes to the end, which keeps the order the
// reactions run in.
void Senses::enlist(EnemyAI& guard) {
    for (const auto& g : guards_)
        if (g.get() == &guard) return;
    guards_.emplace_back(&guard);
}

void Senses::dismiss(EnemyAI& guard) {
    std::erase_if(guards_, [&](const engine::Ref<EnemyAI>& g) { return !g || g.get() == &guard; });
}

// Drops handles whose guard is gone before handing out the list. It is a reference to the book's
// own vector, so enlisting or dismissing during a walk would shift what the walk sees.
const std::vector<engine::Ref<EnemyAI>>& Senses::guards() {
    std::erase_if(guards_, [](const engine::Ref<EnemyAI>& g) { return !g; });
    return guards_;
}

void Senses::addShade(Shade& shade) {
    for (const auto& s : shades_)
        if (s.get() == &shade) return;
    shades_.emplace_back(&shade);
}

void Senses::removeShade(Shade& shade) {
    std::erase_if(shades_, [&](const engine::Ref<Shade>& s) { return !s || s.get() == &shade; });
}

// Ids count up from 1 and are not reused when entries are dropped, so an id can stand for a body
// where its index could not. An object noted twice gets two entries.
void Senses::addBody(SceneObject& body) { bodies_.push_back({nextBody_++, engine::Ref<SceneObject>(&body)}); }

const std::vector<Senses::Body>& Senses::bodies() {
    std::erase_if(bodies_, [](const Body& b) { return !b.object; });
    return bodies_;
}

}  // namespace fps
