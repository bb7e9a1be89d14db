/*
 * Checks how rigid bodies fall, freeze and get pushed, against values worked out by hand. Tests
 * build a scene from the fixture's floor, boxes and balls, change a body, advance it with steps()
 * and read back its velocity and the object's transform, which the simulation writes. The
 * table-driven tests make a new Sandbox for each case, so that no elapsed time or speed carries
 * over.
 */
#include <cmath>

#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kG = 9.81f;
// Length of one fixed step in seconds: ten steps of free fall from rest reach 9.81 * 0.02 * 10 =
// 1.962 m/s.
constexpr float kDt = 0.02f;

struct Bodies : PhysicsTest {
    // A small ball with a body, free of gravity unless asked.
    RigidBody& ball(Vec3 at, float mass = 2, bool gravity = false) {
        auto& s = sphere("ball", at, 0.1f);
        auto& rb = s.object().add<RigidBody>();
        rb.mass = mass;
        rb.setUseGravity(gravity);
        return rb;
    }
};

TEST_F(Bodies, TheWorldStepsOnlyInFixedStepsOfScaledTime) {
    struct Case {
        double dt;
        float scale;
        int frames;
        int fixedSteps;
    };
    for (const Case& c : std::vector<Case>{
             {0.02, 1, 10, 10}, {0.01, 1, 20, 10}, {0.02, 0.5f, 20, 10}, {0.05, 1, 4, 10}, {0.02, 0, 50, 0}}) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " scale " << c.scale);
        Sandbox s;
        auto& rb = s.sphere("ball", {0, 10, 0}, 0.1f).object().add<RigidBody>();
        s.world.time().setScale(c.scale);
        for (int i = 0; i < c.frames; ++i) s.world.frame(c.dt);
        EXPECT_NEAR(rb.velocity().y, -kG * kDt * c.fixedSteps, 1e-4f);
        const float n = static_cast<float>(c.fixedSteps);
        // Speed is updated before position, so step k falls g * dt * dt * k and ten steps sum to
        // 0.2158 m. Moving first would give n * (n - 1) / 2 instead.
        EXPECT_NEAR(rb.object().position().y, 10 - kG * kDt * kDt * n * (n + 1) / 2, 1e-4f);
    }
}

TEST_F(Bodies, ABoxDroppedOnTheFloorComesToRestOnIt) {
    floor();
    auto& crate = box("crate", {0, 3, 0});
    auto& rb = crate.object().add<RigidBody>();
    steps(150);
    EXPECT_NEAR(crate.object().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(crate.object().position().x, 0, 1e-3f);
    EXPECT_LT(rb.velocity().length(), 0.05f);
    EXPECT_GT(crate.object().up().y, 0.999f);
}

// The push weakens linearly with distance: 2 m out of 5 it is 10 * (1 - 2/5) = 6, which a mass of
// 2 turns into 3 m/s. The upward modifier lowers only the point the push comes from, so the
// direction tilts to 45 degrees while the strength stays that of 2 m.
TEST_F(Bodies, AnExplosionPushesAwayFromItsCentreFallingOffToNothingAtItsRadius) {
    struct Case {
        const char* name;
        Vec3 at;        // the ball object's position
        Vec3 center{};  // its collider's centre
        float upwards = 0;
        ForceMode mode = ForceMode::Impulse;
        Vec3 velocity;  // right after the push (after one step for Force)
    };
    const float r2 = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"two fifths out", {2, 0, 0}, {}, 0, ForceMode::Impulse, {3, 0, 0}},
        {"four fifths out", {4, 0, 0}, {}, 0, ForceMode::Impulse, {1, 0, 0}},
        {"behind", {0, 0, -1}, {}, 0, ForceMode::Impulse, {0, 0, -4}},
        {"at the radius", {5, 0, 0}, {}, 0, ForceMode::Impulse, {}},
        {"beyond it", {6, 0, 0}, {}, 0, ForceMode::Impulse, {}},
        {"upward modifier tilts it up", {2, 0, 0}, {}, 2, ForceMode::Impulse, {3 * r2, 3 * r2, 0}},
        {"right above the centre", {0, 0, 0}, {}, 3, ForceMode::Impulse, {0, 5, 0}},
        {"measured from the centre of mass", {2, -1, 0}, {0, 1, 0}, 0, ForceMode::Impulse, {3, 0, 0}},
        {"as a force over one step", {2, 0, 0}, {}, 0, ForceMode::Force, {3 * kDt, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        auto& col = s.sphere("ball", c.at, 0.1f);
        col.setCenter(c.center);
        auto& rb = col.object().add<RigidBody>();
        rb.mass = 2;
        rb.setUseGravity(false);
        rb.addExplosionForce(10, {0, 0, 0}, 5, c.upwards, c.mode);
        // An impulse shows in the velocity at once; a force needs a step to act: 6 / 2 * 0.02 =
        // 0.06 m/s.
        if (c.mode == ForceMode::Force) s.steps();
        EXPECT_TRUE(near(rb.velocity(), c.velocity, 1e-4f));
    }
}

TEST_F(Bodies, KinematicBodiesFollowTheirTransformIgnoreForcesAndPushOthers) {
    floor();
    auto& pusher = box("pusher", {-2, 0.5f, 0});
    auto& kin = pusher.object().add<RigidBody>();
    kin.setKinematic(true);
    auto& target = ball({0, 0.5f, 0}, 1, true);
    target.object().get<SphereCollider>()->setRadius(0.5f);
    kin.addForce({100, 0, 0}, ForceMode::Impulse);
    kin.addExplosionForce(100, {-3, 0.5f, 0}, 5);
    steps(10);
    EXPECT_TRUE(near(pusher.object().position(), {-2, 0.5f, 0}, 1e-6f));
    // Moved into the ball, it shoves the ball along.
    for (int i = 0; i < 25; ++i) {
        // 25 moves of 0.1 m bring the pusher to x = 0.5 and its front face to 1, so the ball's
        // centre must end up beyond that.
        pusher.object().setPosition(pusher.object().position() + Vec3{0.1f, 0, 0});
        steps();
    }
    EXPECT_GT(target.object().position().x, 1.0f);
    EXPECT_NEAR(kin.velocity().x, 0.1f / kDt, 1e-3f);  // the speed of its moves
}

TEST_F(Bodies, SwitchingKinematicOrTheBodyItselfOffFreezesItAndBackOnLetsItFall) {
    auto& rb = ball({0, 10, 0}, 1, true);
    SceneObject& o = rb.object();
    steps(10);
    const float fallen = o.position().y;
    rb.setKinematic(true);
    steps(10);
    EXPECT_FLOAT_EQ(o.position().y, fallen);
    rb.setKinematic(false);
    steps(10);
    // Ten steps from rest fall only 0.216 m, so passing 0.5 shows that the speed from before the
    // freeze was kept: 1.962 * 0.2 + 0.216 = 0.608 m.
    EXPECT_LT(o.position().y, fallen - 0.5f);

    const float before = o.position().y;
    rb.setEnabled(false);  // the collider stays as scenery
    steps(10);
    EXPECT_FLOAT_EQ(o.position().y, before);
    EXPECT_FALSE(rb.isSimulated());
    EXPECT_TRUE(physics.raycast(o.position() + Vec3{0, 5, 0}, {0, -1, 0}));
    rb.setEnabled(true);
    steps(10);
    EXPECT_LT(o.position().y, before - 0.5f);
}

TEST_F(Bodies, AVelocitySetBeforeTheBodyHasAColliderIsKeptForIt) {
    SceneObject& o = object("late", {0, 0, 0});
    auto& rb = o.add<RigidBody>();
    rb.setUseGravity(false);
    rb.setVelocity({1, 0, 0});
    steps(5);
    EXPECT_TRUE(near(o.position(), {}, 1e-6f));  // nothing to move with yet
    o.add<BoxCollider>();
    // Asked before any step: adding the collider is enough to bring the body into the simulation.
    EXPECT_TRUE(rb.isSimulated());
    steps(50);
    EXPECT_TRUE(near(o.position(), {1, 0, 0}, 1e-4f));
}

TEST_F(Bodies, CollidersBelowABodyRideWithItWithoutCollidingWithIt) {
    auto& rb = ball({0, 10, 0}, 1, true);
    SceneObject& child = world.create("rider", &rb.object());
    child.setLocalPosition({0, 0.15f, 0});  // overlapping the ball
    auto& seat = child.add<BoxCollider>();
    // The seat spans 0 to 0.3 m above the ball's centre and the ball reaches up 0.1, so a contact
    // between them would disturb the fall.
    seat.setSize({0.3f, 0.3f, 0.3f});
    EXPECT_EQ(seat.attachedRigidBody(), &rb);
    steps(10);
    // Free fall, untouched by its own rider.
    EXPECT_NEAR(rb.velocity().y, -kG * kDt * 10, 1e-4f);
    auto hit = physics.raycast({0, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &seat);
    EXPECT_NEAR(hit->point.y, child.position().y + 0.15f, 1e-4f);
}

TEST_F(Bodies, ATeleportedBodyCarriesOnFromWhereItWasPut) {
    auto& rb = ball({0, 10, 0}, 1, true);
    steps(5);
    rb.object().setPosition({20, 50, 0});
    steps(1);
    EXPECT_NEAR(rb.object().position().x, 20, 1e-4f);
    EXPECT_LT(rb.object().position().y, 50);
    // One step drops it about 0.02 m; a jump of 40 m taken for motion would throw it far outside
    // these bounds.
    EXPECT_GT(rb.object().position().y, 49);
}

TEST_F(Bodies, ABodyAtRestFallsWhenTheFloorUnderItGoes) {
    auto& f = floor();
    auto& crate = box("crate", {0, 1, 0});
    auto& rb = crate.object().add<RigidBody>();
    steps(200);  // long enough to fall asleep
    EXPECT_TRUE(rb.isSleeping());
    // A sleeping body stays put until something wakes it, so losing its support has to.
    f.setEnabled(false);
    steps(50);
    EXPECT_LT(crate.object().position().y, -1);
}

TEST_F(Bodies, AMeshCannotBeADynamicBodySoItStaysKinematic) {
    engine::LogCapture log(world.log());
    auto& mesh = object("slab", {0, 5, 0}).add<MeshCollider>();
    mesh.setMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 2, 1});
    // Left dynamic, with gravity on, the slab would drop 0.2 m in the ten steps below.
    auto& rb = mesh.object().add<RigidBody>();
    steps(10);
    EXPECT_FLOAT_EQ(mesh.object().position().y, 5);
    EXPECT_TRUE(rb.isSimulated());
    EXPECT_TRUE(log.contains("MeshCollider on 'slab' cannot move as a dynamic body"));
}

}  // namespace
