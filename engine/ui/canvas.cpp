/*
 * Works out how many screen pixels one canvas unit covers and finds the canvas that governs an
 * object. The scale is either a fixed factor or a blend of the width and height ratios to the
 * reference resolution. The lookups climb the parent chain from the object itself.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/codecs.hpp"

namespace engine::detail {

// Has to stand before Canvas::describe(), which uses it for the scaleMode field. An unknown value
// throws before m is assigned, so the old mode stays.
template <>
struct Codec<ui::ScaleMode> {
    static std::string name() { return "scale mode"; }
    static nlohmann::json get(const ui::ScaleMode& m) { return m == ui::ScaleMode::Fixed ? "fixed" : "fitReference"; }
    static void set(ui::ScaleMode& m, const nlohmann::json& j, RefResolver&) {
        if (j == "fixed")
            m = ui::ScaleMode::Fixed;
        else if (j == "fitReference")
            m = ui::ScaleMode::FitReference;
        else
            throw FieldError("expected \"fixed\" or \"fitReference\", got " +
                             (j.is_string() ? "'" + j.get<std::string>() + "'" : jsonTypeName(j)));
    }
};

}  // namespace engine::detail

namespace engine::ui {

ENGINE_DEFINE_KIND(Canvas)
void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("sortingOrder", &Canvas::sortingOrder)
        .field("scaleMode", &Canvas::scaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchHeight", &Canvas::matchHeight)
        .field("scaleFactor", &Canvas::scaleFactor);
}

float Canvas::scaleFor(Vec2 screen) const {
    if (scaleMode == ScaleMode::Fixed) return scaleFactor > 0 ? scaleFactor : 1;
    // Both sizes must be positive for the divisions and logarithms below; otherwise the scale
    // falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending in log space keeps a screen twice as wide and half as tall at scale 1.
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    float m = std::clamp(matchHeight, 0.0f, 1.0f);
    // With a 1280x720 reference, a 2560x720 screen gives w = 1 and h = 0; at m = 0.5 the result is
    // 2^0.5, about 1.41.
    return std::exp2(w + (h - w) * m);
}

float Canvas::scaleFor(Vec2 area, Vec2 screen) const {
    float blended = scaleFor(area);
    if (scaleMode == ScaleMode::Fixed || referenceResolution.x <= 0 || referenceResolution.y <= 0) return blended;
    // The density ratio acts as a floor: a blended scale of 1.2 with densities of 3 and 2 is
    // raised to 1.5.
    return std::max(blended, pixelsPerDp(screen) / pixelsPerDp(referenceResolution));
}

bool Canvas::isRoot() const { return rootCanvas(object()) == this; }

Canvas* nearestCanvas(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->get<Canvas>()) return c;
    return nullptr;
}

// Does not stop at the first hit: each canvas higher up replaces the one found, so the last one is
// the top-most.
Canvas* rootCanvas(const SceneObject& object) {
    Canvas* found = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->get<Canvas>()) found = c;
    return found;
}

}  // namespace engine::ui
