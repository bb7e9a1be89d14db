#pragma once
// What the guards perceive besides their own eyes' look at the player: noises (shots,
// impacts, footsteps, a comrade's shout), bodies lying where they fell, a comrade hit in
// view, and the player's shade. Also the mission's stealth tuning, the silent takedown, and
// the per-frame budget of looks that keeps a crowd of guards cheap.
//
// Everything happens on the frame loop in a fixed order (guards in the order they became
// active), so the same seed and script give the same reactions.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace fps {

class EnemyAI;
class PlayerController;

// How wary a mission's guards are; on the mission's root, read by each guard below it.
// Early missions forgive, later ones do not.
class StealthTuning : public engine::Script {
    ENGINE_KIND(StealthTuning)
public:
    float sightRange = 12;   // metres a standing player in the open is seen from
    float reactionTime = 1;  // seconds of a clear view at middle distance before the alarm
    float hearing = 1;       // times every noise's radius
    bool takedowns = true;   // the use control kills an unaware guard from behind
};

enum class NoiseKind { Footstep, Impact, Gunshot, Shout };

struct Noise {
    engine::Vec3 at{};
    float radius = 0;  // heard within this many metres in the open, less through a wall
    NoiseKind kind = NoiseKind::Impact;
    engine::Vec3 lead{};  // where a hearer should look; a shout passes on the shouter's lead
};

// The metres a shot of this class is heard from (a gun's shotSound names its class).
float shotNoiseRadius(std::string_view shotSound);
// A wall between halves a noise's reach and more.
inline constexpr float kWallDamping = 0.35f;
inline constexpr float kShoutRadius = 16;
inline constexpr float kImpactRadius = 3.5f;
inline constexpr float kRunStepRadius = 5;
inline constexpr float kWalkStepRadius = 2.5f;  // walking with the scope raised
inline constexpr float kTakedownReach = 1.8f;

// Every guard within reach hears it.
void makeNoise(engine::World& world, const Noise& noise);
// A guard was hit or killed at `at`, by a blow from `from`: every guard with a clear view
// of him is alerted.
void comradeHit(engine::World& world, engine::Vec3 at, engine::Vec3 from, const EnemyAI* victim);
// A body lies here from now on (until the object goes): guards who come to see it alert.
void noteBody(engine::World& world, engine::SceneObject& body);

// The player's visibility from shade volumes (1 in the open).
float shadeAt(engine::World& world, engine::Vec3 point);

// The guard the use control would take down: close, in front of the player, the player
// behind him, unaware, and his mission allowing it; null when none.
EnemyAI* takedownTarget(PlayerController& player);
// Kills that guard silently; false when there was none.
bool takedown(PlayerController& player);

// The highest awareness (0 to 1) of any live guard: the HUD's alert mark.
float highestAwareness(engine::World& world);

// A box (its object's position, size in metres) where the player is harder to see.
class Shade : public engine::Script {
    ENGINE_KIND(Shade)
public:
    engine::Vec3 size{4, 3, 4};
    float visibility = 0.4f;  // times the distance a player in it is seen from
    bool contains(engine::Vec3 point) const;

protected:
    void onActivate() override;
    void onDeactivate() override;
};

// The world's book of guards and bodies, and the look budget.
class Senses {
public:
    explicit Senses(engine::World& world);
    ~Senses();
    Senses(const Senses&) = delete;
    Senses& operator=(const Senses&) = delete;
    static Senses& of(engine::World& world);
    static Senses* find(engine::World& world);

    // Looks (ray tests at the player) the guards may take in one frame; the rest wait a frame.
    int looksPerFrame = 160;
    bool takeLook();
    std::int64_t looksTaken() const { return looksTaken_; }
    std::int64_t looksDeferred() const { return looksDeferred_; }

    // Shouts heard in one frame; the rest wait for the next, in the guards' order. Each
    // hearer who takes up the hunt shouts in turn, so without it one sighting would run a
    // whole crowd's alarm in a single frame; a mission's handful of guards never reaches it.
    int shoutsPerFrame = 12;
    bool takeShout();
    std::int64_t shoutsDeferred() const { return shoutsDeferred_; }

    void enlist(EnemyAI& guard);
    void dismiss(EnemyAI& guard);
    // Live guards in the order they became active.
    const std::vector<engine::Ref<EnemyAI>>& guards();

    void addShade(Shade& shade);
    void removeShade(Shade& shade);
    const std::vector<engine::Ref<Shade>>& shades() const { return shades_; }

    struct Body {
        std::uint32_t id = 0;
        engine::Ref<engine::SceneObject> object;
    };
    void addBody(engine::SceneObject& body);
    const std::vector<Body>& bodies();

private:
    engine::World& world_;
    std::vector<engine::Ref<EnemyAI>> guards_;
    std::vector<engine::Ref<Shade>> shades_;
    std::vector<Body> bodies_;
    std::uint32_t nextBody_ = 1;
    std::int64_t frame_ = -1;
    int looksThisFrame_ = 0;
    std::int64_t looksTaken_ = 0;
    std::int64_t looksDeferred_ = 0;
    std::int64_t shoutFrame_ = -1;
    int shoutsThisFrame_ = 0;
    std::int64_t shoutsDeferred_ = 0;
};

}  // namespace fps
