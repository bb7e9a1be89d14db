#pragma once
// A marker at the screen's edge pointing to the mission's objective (the bomb, the hostage,
// the weapon pickup, the intel case) while it is out of view, with its distance; hidden
// while the objective is on screen or gone. Only reads the camera and the objectives and
// writes the HUD, so a headless run's events are the same with or without it.

#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_types.hpp"

namespace game {

// Where on the screen's edge an out-of-view point lies: x right, y up, each -1..1 with one
// of them at ±1; nothing while the point is inside the view. `eye` is the point in the
// camera's own space (x right, y up, z ahead); the view's vertical field is fovYDegrees
// and its width `aspect` times its height.
std::optional<engine::ui::Vec2> edgeOfView(engine::Vec3 eye, float fovYDegrees, float aspect);

class ObjectiveMarkers : public engine::Script {
    ENGINE_KIND(ObjectiveMarkers)
public:
    engine::Ref<engine::SceneObject> eye;                   // the player's camera
    std::vector<engine::Ref<engine::SceneObject>> targets;  // the first active one is marked
    engine::Ref<engine::ui::RectLayout> marker;             // moved along the holder's edge
    engine::Ref<engine::ui::Label> distanceText;            // "42 m"
    float fieldOfView = 60;                                 // the eye's vertical field, degrees
    float margin = 60;                                      // canvas units kept from the sides
    float verticalMargin = 130;  // and from the top and bottom, clear of the HUD's rows there

protected:
    void onLateFrame() override;
};

}  // namespace game
