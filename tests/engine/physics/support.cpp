/*
 * Builds the world the physics tests run in. Sandbox registers the Listener kind and offers its
 * journal to the world as a service; each listener finds the journal through its own world, so
 * reports from different objects end up in one list, in the order they were heard.
 */
#include "tests/engine/physics/support.hpp"

#include <cmath>

#include "engine/describe.hpp"

namespace physics_test {

using engine::SceneObject;
using engine::Vec3;
using namespace engine::physics;

ENGINE_DEFINE_KIND(Listener)
void Listener::describe(engine::TypeBuilder<Listener>&) {}

void Listener::onTriggerEnter(SceneObject& other) {
    world().services().get<Journal>().lines.push_back("enter " + object().name() + " " + other.name());
}
void Listener::onTriggerLeave(SceneObject& other) {
    world().services().get<Journal>().lines.push_back("leave " + object().name() + " " + other.name());
}

Sandbox::Sandbox() {
    world.types().of<Listener>();
    world.services().set<Journal>(&journal);
}

void Sandbox::steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(engine::Time::kFixedStep);
}

SceneObject& Sandbox::object(const std::string& name, Vec3 at, int layer) {
    SceneObject& o = world.create(name);
    // Position and layer are set here, before box() or sphere() adds the collider.
    o.setPosition(at);
    o.setLayer(layer);
    return o;
}

BoxCollider& Sandbox::box(const std::string& name, Vec3 at, Vec3 size, int layer) {
    auto& b = object(name, at, layer).add<BoxCollider>();
    b.setSize(size);
    return b;
}

SphereCollider& Sandbox::sphere(const std::string& name, Vec3 at, float radius, int layer) {
    auto& s = object(name, at, layer).add<SphereCollider>();
    s.setRadius(radius);
    return s;
}

BoxCollider& Sandbox::floor() { return box("floor", {0, -0.5f, 0}, {40, 1, 40}); }

::testing::AssertionResult near(Vec3 a, Vec3 b, float tolerance) {
    // Each axis is compared on its own, so with a tolerance of 0.1 a difference of (0.1, 0.1, 0.1)
    // may pass although the distance is about 0.17. A NaN fails, since its comparison is false.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tolerance
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace physics_test
