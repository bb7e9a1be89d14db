#pragma once
// Aim assist for thumbs and sticks: while the crosshair passes over an enemy the player can
// see, the look slows down; when the scope comes up, the view is drawn gently toward the
// nearest visible enemy near the crosshair. Never through walls, never onto a target out of
// sight. The mouse and the automation's intents never get it (the player controller asks
// only for the look that came from touch or a stick).

#include <cstddef>
#include <optional>

#include "engine/math.hpp"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace fps {

class EnemyBodyReceiver;

struct AimAssistTarget {
    EnemyBodyReceiver* enemy = nullptr;
    engine::Vec3 point{};  // where on it to aim
    float angle = 0;       // degrees off the line of sight
};

// The live enemy closest to the line of sight from `eye` along `forward` (unit), within
// `coneDegrees` and `range`, that a ray reaches with nothing but other enemies in between;
// only the AimAssist::kMostRays nearest the line of sight are tried.
std::optional<AimAssistTarget> visibleEnemyNearSight(engine::World& world, engine::Vec3 eye, engine::Vec3 forward,
                                                     float coneDegrees, float range,
                                                     const engine::SceneObject* shooter);

struct AimAssist {
    static constexpr float kSlowCone = 4;         // degrees: the crosshair is "over" an enemy
    static constexpr float kPullCone = 12;        // degrees: the scope reaches for an enemy this close
    static constexpr float kRange = 120;          // metres
    static constexpr float kMostSlowdown = 0.6f;  // the look's share taken off at full strength
    static constexpr float kPullSeconds = 0.2f;   // how long the scope's pull lasts
    static constexpr std::size_t kMostRays = 4;   // lines of sight one search may test

    // The look's factor over a visible enemy: 1 with no assist.
    static float lookFactor(float strength, bool overEnemy) {
        return overEnemy ? 1 - kMostSlowdown * std::fmin(std::fmax(strength, 0.0f), 1.0f) : 1;
    }
    // The share of the remaining angle to turn this frame while pulling, `left` seconds of
    // the pull to go: at full strength the view arrives as the pull ends.
    static float pullShare(float strength, float dt, float left) {
        const float s = std::fmin(std::fmax(strength, 0.0f), 1.0f);
        return s * std::fmin(1.0f, dt / std::fmax(left, dt));
    }
};

}  // namespace fps
