#include "fps/aim_assist.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // The cheap test first, for every enemy; rays only for those near the crosshair, nearest
    // to it first, so the first one in sight ends the search.
    std::vector<AimAssistTarget> near;
    for (EnemyBodyReceiver* body : findEnemyBodies(world)) {
        if (body->dead || !body->object().activeInHierarchy()) continue;
        const engine::Vec3 point = PlayerController::aimPoint(body->object());
        const engine::Vec3 to = point - eye;
        const float distance = to.length();
        if (distance <= 0 || distance > range) continue;
        const float cosAngle = engine::dot(to / distance, forward);
        if (cosAngle < cosCone) continue;
        near.push_back({body, point, engine::degrees(std::acos(std::clamp(cosAngle, -1.0f, 1.0f)))});
    }
    std::sort(near.begin(), near.end(),
              [](const AimAssistTarget& a, const AimAssistTarget& b) { return a.angle < b.angle; });
    auto& physics = engine::physics::PhysicsWorld::of(world);
    // Only what is not an enemy hides one: a guard behind another is where the shot goes
    // anyway, and a ray through a crowd would test every body on its way.
    constexpr auto kHiding = kShotMask & ~engine::physics::layerBit(kLayerEnemy);
    // A crowd hidden behind cover is not searched to its end: past the few nearest the
    // crosshair, the frame's time matters more than an assist onto a far-off one.
    if (near.size() > AimAssist::kMostRays) near.resize(AimAssist::kMostRays);
    for (const AimAssistTarget& t : near) {
        const auto hit = physics.linecast(eye, t.point, kHiding);
        engine::SceneObject* first = hit ? hit->object.get() : nullptr;
        const engine::SceneObject& body = t.enemy->object();
        if (first && first != &body && !first->isDescendantOf(body)) continue;
        if (first && shooter && (first == shooter || first->isDescendantOf(*shooter))) continue;
        return t;
    }
    return std::nullopt;
}

}  // namespace fps
