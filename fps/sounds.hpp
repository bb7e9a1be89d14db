#pragma once
// The framework's sound effects: one-shots placed where they happen, and what a surface
// sounds like when it is hit or walked on. A world without an audio system stays silent.

#include <string>
#include <string_view>

#include "engine/math.hpp"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace fps {

void soundAt(engine::World& world, std::string_view clip, engine::Vec3 at, float volume = 1);
// Follows the object while it plays (a guard's shout as he runs).
void soundOn(engine::SceneObject& object, std::string_view clip, float volume = 1, float pitch = 1,
             engine::Vec3 offset = {});

enum class Surface { Concrete, Metal, Wood, Body };

// By what the object is: an enemy's body or hit zone is flesh; otherwise the name of the
// object or one of its parents says metal (lift, mine, barrel, car, container, pipe, rail,
// metal, steel) or wood (crate, box, door, plank, pallet, table, wood); the rest is concrete.
Surface surfaceOf(const engine::SceneObject& object);
std::string impactClip(Surface s);
std::string stepClip(Surface s);

// Steps along a walk: one each `length` metres moved on the level, none standing still.
struct Stride {
    float length = 1.4f;
    float walked = 0;
    engine::Vec3 last{};
    bool started = false;
    // True when a step falls on this move to `now`.
    bool step(engine::Vec3 now);
};

// The footstep under something that has just stepped at `feet`: the surface below, found
// by a short ray down against everything but `ignoreMask` layers.
void footstep(engine::World& world, engine::Vec3 feet, unsigned layerMask, float volume);

}  // namespace fps
