/*
 * Defines a few small component kinds that exercise the engine: a spinner with a timer, a routine
 * and object references, a label it writes to, a director that changes scenes or quits, and a
 * marker that keeps its object across loads. Each describe publishes fields and operations under
 * text names, and callLater refers to operations by those same names. The lifecycle methods start
 * the timed work, and the operations carry it out.
 */
#include "app/demo_kinds.hpp"

#include <cmath>

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "platform/device.hpp"

namespace demo {

ENGINE_DEFINE_KIND(DemoLabel)
void DemoLabel::describe(engine::TypeBuilder<DemoLabel>& t) { t.field("text", &DemoLabel::text); }

ENGINE_DEFINE_KIND(DemoSpinner)
void DemoSpinner::describe(engine::TypeBuilder<DemoSpinner>& t) {
    t.field("speed", &DemoSpinner::speed)
        .field("angle", &DemoSpinner::angle)
        .field("counter", &DemoSpinner::counter)
        .field("pulses", &DemoSpinner::pulses)
        .field("pulseInterval", &DemoSpinner::pulseInterval)
        .field("label", &DemoSpinner::label)
        .field("buddy", &DemoSpinner::buddy)
        .operation("Spin", &DemoSpinner::Spin)
        .operation("SetSpeed", &DemoSpinner::SetSpeed)
        .operation("Rename", &DemoSpinner::Rename)
        .operation("ToggleBuddy", &DemoSpinner::ToggleBuddy)
        .operation("Follow", &DemoSpinner::Follow);
}

// Starts the pulse routine only when there are pulses to log, and schedules one Spin a second
// later in either case.
void DemoSpinner::onFirstFrame() {
    if (pulses > 0) startRoutine(pulse());
    callLater("Spin", 1.0);
}

void DemoSpinner::onFrame() {
    float step = speed * time().dt();
    // fmod keeps the sign of its first operand, so the line below brings negative results back:
    // 350 + 20 gives 10, while 5 - 20 gives -15 and then 345.
    angle = std::fmod(angle + step, 360.0f);
    if (angle < 0) angle += 360.0f;
    // Turns the current rotation by this frame's step instead of setting it from angle, so the
    // rotation the object started with is kept.
    object().setLocalRotation(engine::Quat::axisAngle({0, 1, 0}, step) * object().localRotation());
}

engine::Routine DemoSpinner::pulse() {
    for (int i = 1; i <= pulses; ++i) {
        // The wait comes first, so pulse 1 is logged one interval after the start. Both pulses and
        // the interval are read afresh on each pass, so a change to either takes effect while the
        // routine runs.
        co_await engine::seconds(pulseInterval);
        world().log().info(object().name() + ": pulse " + std::to_string(i) + " of " + std::to_string(pulses));
    }
}

void DemoSpinner::Spin() {
    ++counter;
    // The label is optional; the counter and the log go on without it.
    if (DemoLabel* l = label.get()) l->text = "spins: " + std::to_string(counter);
    world().log().info(object().name() + ": spin " + std::to_string(counter));
}

void DemoSpinner::SetSpeed(float degreesPerSecond) { speed = degreesPerSecond; }

void DemoSpinner::Rename(std::string name) {
    // Logged before the change so that the line shows the old name, and before name is moved away.
    world().log().info(object().name() + ": renamed to " + name);
    object().setName(std::move(name));
}

void DemoSpinner::ToggleBuddy() {
    // Flips the buddy's own flag, not its state in the hierarchy, so under an inactive parent the
    // flag still alternates.
    if (engine::SceneObject* b = buddy.get()) b->setActive(!b->activeSelf());
}

void DemoSpinner::Follow(engine::SceneObject* other) { buddy = other; }

ENGINE_DEFINE_KIND(DemoDirector)
void DemoDirector::describe(engine::TypeBuilder<DemoDirector>& t) {
    t.field("nextScene", &DemoDirector::nextScene)
        .field("nextAfter", &DemoDirector::nextAfter)
        .field("quitAfter", &DemoDirector::quitAfter)
        .operation("Go", &DemoDirector::Go)
        .operation("Quit", &DemoDirector::Quit)
        .operation("Open", &DemoDirector::Open)
        .operation("SetTimeScale", &DemoDirector::SetTimeScale);
}

void DemoDirector::onFirstFrame() {
    // The seeded generator makes this line the same in every run with the same seed.
    int roll = world().random().range(1, 7);
    world().log().info("director: scene '" + world().sceneName() + "' rolled " + std::to_string(roll));
    // A delay of 0 or less leaves that step out.
    if (nextAfter > 0) callLater("Go", nextAfter);
    if (quitAfter > 0) callLater("Quit", quitAfter);
}

void DemoDirector::onFrame() {
    bool back = world().input().backHeld();
    // Logs only on the change from released to held, so holding back for many frames gives one
    // line. The stored state must be updated after this test.
    if (back && !backWasHeld_) world().log().info("director: back pressed");
    backWasHeld_ = back;
}

void DemoDirector::Go() {
    if (nextScene.empty()) {
        world().log().error("director: no next scene to go to");
        return;
    }
    world().loadScene(nextScene);
}

void DemoDirector::Quit() {
    // Quitting goes through the device service when there is one, and otherwise ends the world
    // directly.
    if (auto* device = world().services().find<platform::Device>())
        device->quit();
    else
        world().quit();
}

void DemoDirector::Open(std::string address) {
    if (auto* device = world().services().find<platform::Device>()) device->openAddress(address);
}

void DemoDirector::SetTimeScale(float scale) { time().setScale(scale); }

ENGINE_DEFINE_KIND(DemoKeepAlive)
void DemoKeepAlive::describe(engine::TypeBuilder<DemoKeepAlive>&) {}

void DemoKeepAlive::onCreate() { world().keepAcrossLoads(object()); }

}  // namespace demo
