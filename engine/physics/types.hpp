#pragma once
// Values the physics queries and bodies hand out.

#include <cstdint>

#include "engine/handle.hpp"
#include "engine/math.hpp"

namespace engine {
class SceneObject;
}

namespace engine::physics {

class Collider;

// Bit n selects layer n (SceneObject::layer()).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask layerBit(int layer) { return 1u << static_cast<unsigned>(layer); }

// A layer mask kept in an int field of a scene script: the same bits, -1 for every layer.
constexpr LayerMask maskFromInt(int bits) { return static_cast<LayerMask>(bits); }

struct Hit {
    Vec3 point{};
    Vec3 normal{};       // unit, facing back along the query
    float distance = 0;  // from the query's start along its direction
    Ref<Collider> collider;
    Ref<SceneObject> object;
};

// How a push changes a body's motion.
enum class ForceMode {
    Force,           // newtons, spread over the next fixed step
    Acceleration,    // like Force, but independent of mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // like Impulse, but independent of mass
};

}  // namespace engine::physics
