#include "fps/aim_assist.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/world.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/layers.hpp"
#include "fps/player_controller.hpp"

namespace fps {

std::optional<AimAssistTarget> visibleEnemyNearSight(engine::World& world, engine::Vec3 eye, engine::Vec3 forward,
                                                     float coneDegrees, float range,
                                                     const engine::SceneObject* shooter) {
    const float cosCone = std::cos(engine::radians(coneDegrees));
    std::optional<AimAssistTarget> best;
    auto& physics = engine::physics::PhysicsWorld::of(world);
    for (EnemyBodyReceiver* body : findEnemyBodies(world)) {
        if (body->dead || !body->object().activeInHierarchy()) continue;
        const engine::Vec3 point = PlayerController::aimPoint(body->object());
        const engine::Vec3 to = point - eye;
        const float distance = to.length();
        if (distance <= 0 || distance > range) continue;
        const float cosAngle = engine::dot(to / distance, forward);
        if (cosAngle < cosCone) continue;  // cheap test first: most enemies stop here
        const float angle = engine::degrees(std::acos(std::clamp(cosAngle, -1.0f, 1.0f)));
        if (best && angle >= best->angle) continue;
        // Seen only if the first thing the ray meets is this enemy (or a part of it).
        const auto hit = physics.linecast(eye, point, kShotMask);
        engine::SceneObject* first = hit ? hit->object.get() : nullptr;
        if (first && first != &body->object() && !first->isDescendantOf(body->object())) continue;
        if (first && shooter && (first == shooter || first->isDescendantOf(*shooter))) continue;
        best = AimAssistTarget{body, point, angle};
    }
    return best;
}

}  // namespace fps
