/*
 * Gives scenes a handful of independent behaviours, each driven by its own engine callbacks. Some
 * work once and then by timed calls, such as the timed removal of a body or the light's frame
 * sequence; others advance a little each frame by the elapsed time. They share no fields, but
 * slowmo changes the time scale and UnderWater the render state, both of which reach beyond their
 * own object.
 */
#include "game/hazards/scene_utilities.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/animator.hpp"
#include "engine/describe.hpp"
#include "engine/render_settings.hpp"
#include "engine/ui/gui_recorder.hpp"

namespace game::hazards {

ENGINE_DEFINE_KIND(DestroyDeadEnemy)
ENGINE_DEFINE_KIND(UnderWater)
ENGINE_DEFINE_KIND(RotateIt)
ENGINE_DEFINE_KIND(Patrol)
ENGINE_DEFINE_KIND(SmoothFollow)
ENGINE_DEFINE_KIND(FPSDisplay)

// --- DestroyDeadEnemy ------------------------------------------------------------------

void DestroyDeadEnemy::describe(engine::TypeBuilder<DestroyDeadEnemy>& t) {
    t.operation("slowmo", &DestroyDeadEnemy::slowmo);
}

void DestroyDeadEnemy::onFirstFrame() {
    // The upper bound is exclusive, so this gives 1 to 4.
    int pick = world().random().range(1, 5);
    // Removal first: a body whose controller lacks the parameter must still go.
    world().destroy(object(), kLifetime);
    if (auto* animator = object().get<engine::anim::Animator>()) animator->setInt("AnimationNumber", pick);
}

void DestroyDeadEnemy::slowmo() { startRoutine(slowmoRoutine()); }

// Ends at a scale of 1, whatever the scale was before the call.
engine::Routine DestroyDeadEnemy::slowmoRoutine() {
    time().setScale(0.5f);
    co_await engine::seconds(2);
    time().setScale(1);
}

// --- UnderWater ------------------------------------------------------------------------

void UnderWater::describe(engine::TypeBuilder<UnderWater>& t) {
    t.field("frames", &UnderWater::frames)
        .field("DirLight", &UnderWater::DirLight)
        .field("index", &UnderWater::index)
        .field("fps", &UnderWater::fps)
        .operation("NextFrame", &UnderWater::NextFrame);
}

void UnderWater::onFirstFrame() {
    DirLight = object().ref();
    // Calls by name, so NextFrame must stay registered in describe. At 30 fps the period is about
    // 0.033 s, starting without delay.
    if (!frames.empty()) callRepeating("NextFrame", 0, 1.0 / static_cast<double>(fps));
    engine::RenderState::of(world()).fog = true;
}

// The index moves on before it is used: with three frames and index 0, the order shown is 1, 2, 0.
// The empty check also keeps the modulo from dividing by zero.
void UnderWater::NextFrame() {
    if (frames.empty()) return;
    index = (index + 1) % static_cast<int>(frames.size());
    if (DirLight) engine::RenderState::of(world()).setCookie(*DirLight, frames[static_cast<std::size_t>(index)]);
}

// The repeating call would outlive the switch-off and project again.
void UnderWater::onDeactivate() {
    cancelCalls("NextFrame");
    auto& state = engine::RenderState::of(world());
    if (DirLight) state.setCookie(*DirLight, "");
    state.fog = false;
}

// --- RotateIt --------------------------------------------------------------------------

void RotateIt::describe(engine::TypeBuilder<RotateIt>& t) { t.field("speed", &RotateIt::speed); }

void RotateIt::onFrame() {
    engine::SceneObject& o = object();
    // Multiplying on the right turns the object about its own Y axis, in degrees: a speed of 90
    // over a 0.02 s frame adds 1.8.
    o.setLocalRotation(o.localRotation() * engine::Quat::axisAngle({0, 1, 0}, speed * time().dt()));
}

// --- Patrol ----------------------------------------------------------------------------

void Patrol::describe(engine::TypeBuilder<Patrol>& t) {
    t.field("points", &Patrol::points)
        .field("destPoint", &Patrol::destPoint)
        .field("agent", &Patrol::agent)
        .operation("GotoNextPoint", &Patrol::GotoNextPoint);
}

void Patrol::onFirstFrame() {
    agent = engine::Ref<engine::NavAgent>(object().get<engine::NavAgent>());
    // Without braking the agent keeps its pace through the points instead of slowing down at each
    // one.
    if (agent) agent->autoBraking = false;
    GotoNextPoint();
}

// Sends the agent to destPoint first and only then draws the next one, so while walking the field
// already holds the following target. A draw may repeat the current point, and an empty entry is
// skipped but still leads to a new draw.
void Patrol::GotoNextPoint() {
    if (points.empty() || !agent) return;
    if (engine::SceneObject* p = points[static_cast<std::size_t>(destPoint)].get())
        agent->setDestination(p->position());
    destPoint = world().random().range(0, static_cast<int>(points.size()));
}

void Patrol::onFrame() {
    // While a path is pending, the remaining distance does not yet describe the new route.
    if (agent && !agent->pathPending() && agent->remainingDistance() < kArrived) GotoNextPoint();
}

// --- SmoothFollow ----------------------------------------------------------------------

float lerpAngle(float from, float to, float t) {
    // From 350 to 10 the difference is -340, which becomes +20, so half way gives 360 and not 180.
    // The result is not wrapped back below 360.
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return from + delta * std::clamp(t, 0.0f, 1.0f);
}

void SmoothFollow::describe(engine::TypeBuilder<SmoothFollow>& t) {
    t.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping);
}

// Runs in the late step so that it follows where the target ended up in this frame. Yaw and height
// close part of their gap each time, while the horizontal distance is kept exactly.
void SmoothFollow::onLateFrame() {
    engine::SceneObject* t = target.get();
    if (!t) return;
    engine::SceneObject& self = object();
    float dt = time().dt();
    float wantedYaw = t->eulerAngles().y;
    float wantedHeight = t->position().y + height;
    float yaw = lerpAngle(self.eulerAngles().y, wantedYaw, rotationDamping * dt);
    float h = self.position().y;
    // At damping 2 and a 0.02 s frame, 4% of the gap is closed. The clamp stops a long frame from
    // overshooting.
    h += (wantedHeight - h) * std::clamp(heightDamping * dt, 0.0f, 1.0f);

    engine::Vec3 back = engine::Quat::euler(0, yaw, 0) * engine::Vec3{0, 0, 1};
    engine::Vec3 pos = t->position() - back * distance;
    // The height comes from the damped value, not from the target's own height.
    pos.y = h;
    self.setPosition(pos);
    self.lookAt(t->position());
}

// --- FPSDisplay ------------------------------------------------------------------------

void FPSDisplay::describe(engine::TypeBuilder<FPSDisplay>& t) { t.field("deltaTime", &FPSDisplay::deltaTime); }

// A running average on unscaled time, so slow motion does not distort it. Each frame counts for a
// tenth; starting from 0, it covers about 90% of a steady value after 22 frames.
void FPSDisplay::onFrame() { deltaTime += (time().unscaledDt() - deltaTime) * 0.1f; }

std::string FPSDisplay::text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", static_cast<double>(deltaTime) * 1000.0,
                  1.0 / static_cast<double>(deltaTime));
    return buf;
}

void FPSDisplay::onGui() {
    auto& g = engine::ui::gui(world());
    int w = g.screenWidth();
    int h = g.screenHeight();
    engine::ui::GuiStyle style;
    // Multiplying first keeps the integer division finer: a height of 1080 gives 43, where
    // dividing first would give 42.
    style.fontSize = h * 2 / 50;
    style.alignment = engine::ui::TextAlign::UpperLeft;
    style.color = {0, 0, 0.5f, 1};
    g.label({0, 0, static_cast<float>(w), static_cast<float>(h * 2 / 100)}, text(), style);
}

}  // namespace game::hazards
