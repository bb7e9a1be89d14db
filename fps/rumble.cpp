/*
 * Turns rises in the player's counters since the previous call into at most one pulse, a wound
 * before a hit before a shot.
 */
#include "fps/rumble.hpp"

#include "engine/haptics.hpp"
#include "engine/preferences.hpp"
#include "fps/weapon.hpp"

namespace fps {

void RumbleWatch::update(engine::World& world, const Gun* gun, int hitsTaken) {
    const bool sameGun = gun && gun == gun_;
    const bool fired = sameGun && gun->shotsFired > shots_;
    const bool landed = sameGun && gun->enemyHits > hits_;
    const bool wounded = wounds_ >= 0 && hitsTaken > wounds_;
    // Stored before the haptics checks, so what happens with vibration off does not pulse later.
    // wounds_ starts at -1, so the first call only sets its baseline.
    gun_ = gun;
    shots_ = gun ? gun->shotsFired : 0;
    hits_ = gun ? gun->enemyHits : 0;
    wounds_ = hitsTaken;
    const Pulse* pulse = wounded ? &kDamage : landed ? &kHit : fired ? &kFire : nullptr;
    if (!pulse) return;
    if (const auto* prefs = world.services().find<engine::Preferences>(); prefs && !prefs->haptics) return;
    if (auto* haptics = world.services().find<engine::Haptics>())
        haptics->rumble(pulse->cause, pulse->strength, pulse->seconds);
}

}  // namespace fps
