/*
 * Places a HUD marker on the edge of its parent's rectangle, towards the first live target that
 * lies outside the camera's view. Each late frame onLateFrame turns the target's offset into
 * camera space, edgeOfView reduces it to a point on a unit square or to nothing, and that point is
 * scaled to the holder's size less the margins. The same optional decides both the placement and
 * whether the marker's object is active.
 */
#include "game/mission/objective_markers.hpp"

#include <algorithm>
#include <cmath>

#include "engine/describe.hpp"

namespace game {

std::optional<engine::ui::Vec2> edgeOfView(engine::Vec3 eye, float fovYDegrees, float aspect) {
    const float tanV = std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.0f);
    const float tanH = tanV * aspect;
    // The negated comparisons also refuse a NaN field or aspect, which a plain <= 0 would let
    // through.
    if (!(tanV > 0) || !(tanH > 0)) return std::nullopt;
    if (eye.z > 0 && std::abs(eye.x) <= tanH * eye.z && std::abs(eye.y) <= tanV * eye.z) return std::nullopt;
    // Ahead, the point's place on the view plane; behind, only its side counts, so a target
    // at the player's back points down, the way to turn round.
    float x = eye.x / tanH, y = eye.y / tanV;
    if (eye.z <= 0) {
        y = std::min(y, 0.0f);
        // Straight behind there is no side to prefer; choosing down also keeps reach from being
        // zero in the division below.
        if (std::abs(x) < 1e-4f && std::abs(y) < 1e-4f) y = -1;
    }
    // Dividing by the larger magnitude puts the point on the border: 2, -1 becomes 1, -0.5.
    const float reach = std::max(std::abs(x), std::abs(y));
    return engine::ui::Vec2{x / reach, y / reach};
}

ENGINE_DEFINE_KIND(ObjectiveMarkers)

void ObjectiveMarkers::describe(engine::TypeBuilder<ObjectiveMarkers>& t) {
    t.field("eye", &ObjectiveMarkers::eye)
        .field("targets", &ObjectiveMarkers::targets)
        .field("marker", &ObjectiveMarkers::marker)
        .field("distanceText", &ObjectiveMarkers::distanceText)
        .field("fieldOfView", &ObjectiveMarkers::fieldOfView)
        .field("margin", &ObjectiveMarkers::margin)
        .field("verticalMargin", &ObjectiveMarkers::verticalMargin);
}

void ObjectiveMarkers::onLateFrame() {
    engine::ui::RectLayout* m = marker.get();
    if (!m) return;
    engine::SceneObject* target = nullptr;
    for (const auto& t : targets)
        if (t && t->activeInHierarchy() && !t->destroyRequested()) {
            target = t.get();
            break;
        }
    const engine::SceneObject* from = eye.get();
    std::optional<engine::ui::Vec2> edge;
    const engine::SceneObject* holder = m->object().parent();
    const auto* area = holder ? holder->get<engine::ui::RectLayout>() : nullptr;
    if (target && from && area) {
        const engine::Vec3 d = target->position() - from->position();
        const float w = area->rectWidth(), h = area->rectHeight();
        // The holder's proportions serve as the view's aspect, so the holder is taken to cover the
        // view.
        if (w > 0 && h > 0) edge = edgeOfView(from->rotation().inverse() * d, fieldOfView, w / h);
        if (edge) {
            // With w 800 and margin 60, an edge x of 1 gives 340; a margin wider than half the
            // holder gives 0 and can't swap sides.
            m->anchoredPosition = {edge->x * std::max(0.0f, w / 2 - margin),
                                   -edge->y * std::max(0.0f, h / 2 - verticalMargin)};
            if (engine::ui::Label* text = distanceText.get())
                text->text = std::to_string(static_cast<int>(std::lround(d.length()))) + " m";
        }
    }
    if (m->object().activeSelf() != edge.has_value()) m->object().setActive(edge.has_value());
}

}  // namespace game
