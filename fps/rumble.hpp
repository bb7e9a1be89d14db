#pragma once
// Short rumbles for what the player feels, told apart by strength and length: a shot fired,
// a shot landing on an enemy, a wound. It watches the player's counters (the gun's shots
// and enemy hits, the hits taken), so neither the gun nor the damage path knows about it.
// One pulse a frame, the strongest of what happened; none while the player has turned
// vibration off (engine::Preferences::haptics) or where the world has no engine::Haptics.

#include "engine/world.hpp"

namespace fps {

class Gun;

class RumbleWatch {
public:
    struct Pulse {
        const char* cause;
        float strength;
        float seconds;
    };
    static constexpr Pulse kFire{"fire", 0.3f, 0.05f};
    static constexpr Pulse kHit{"hit", 0.55f, 0.08f};
    static constexpr Pulse kDamage{"damage", 1.0f, 0.25f};

    // `gun` the one drawn, or null; a gun drawn anew starts its own count.
    void update(engine::World& world, const Gun* gun, int hitsTaken);

private:
    const Gun* gun_ = nullptr;
    int shots_ = 0, hits_ = 0, wounds_ = -1;
};

}  // namespace fps
