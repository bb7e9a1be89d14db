#pragma once
// The project's tags and layers, shared by the framework, the missions and the hazards.

#include "engine/physics/types.hpp"

namespace fps {

inline constexpr const char* kTagPlayer = "Player";
inline constexpr const char* kTagUsable = "Usable";  // objects the player can pick up
inline constexpr const char* kTagRange = "range";    // detection zones

inline constexpr int kLayerProps = 0;  // props and mines
inline constexpr int kLayerPlayer = 11;
inline constexpr int kLayerEnemy = 13;  // enemy bodies and hit zones

using engine::physics::LayerMask;
// The player's shots and use control pass through the player's own capsule.
inline constexpr LayerMask kShotMask = ~engine::physics::layerBit(kLayerPlayer);
// An enemy looking for the player sees through other enemies.
inline constexpr LayerMask kSightMask = ~engine::physics::layerBit(kLayerEnemy);

}  // namespace fps
