#include "engine/physics/character_motor.hpp"
#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A player standing on the floor: feet at the object's position.
struct MotorScene : Sandbox {
    SceneObject& player = makePlayer();
    CharacterMotor& motor = *player.get<CharacterMotor>();

    SceneObject& makePlayer() {
        floor();
        SceneObject& p = object("player", {0, 0, 0}, 11);
        p.add<CharacterMotor>();
        // What the framework gives a player: its own capsule and a kinematic body.
        auto& capsule = p.add<CapsuleCollider>();
        capsule.setRadius(0.4f);
        capsule.setHeight(1.8f);
        capsule.setCenter({0, 0.9f, 0});
        p.add<RigidBody>().setKinematic(true);
        return p;
    }
    // One step of walking at `speed` along `dir`, with gravity's fall.
    unsigned walk(Vec3 velocity, int n = 1) {
        unsigned contacts = 0;
        for (int i = 0; i < n; ++i) contacts = motor.move(velocity * 0.02f + Vec3{0, -0.1f, 0});
        return contacts;
    }
};

struct Motor : ::testing::Test, MotorScene {};

TEST_F(Motor, WalksOnTheFloorGroundedThroughItsOwnCapsuleAndTriggers) {
    sphere("zone", {2, 1, 0}, 1).setTrigger(true);
    EXPECT_EQ(walk({}), CharacterMotor::Below);
    EXPECT_TRUE(motor.isGrounded());
    EXPECT_NEAR(player.position().y, 0, 0.03f);
    walk({5, 0, 0}, 50);  // 5 m at 5 m/s
    EXPECT_NEAR(player.position().x, 5, 1e-3f);
    EXPECT_NEAR(player.position().y, 0, 0.03f);
    EXPECT_TRUE(motor.isGrounded());
    EXPECT_TRUE(near(motor.groundNormal(), {0, 1, 0}, 1e-3f));
}

TEST_F(Motor, AWallStopsItAndItSlidesAlongIt) {
    box("wall", {2, 1, 0}, {1, 2, 10});
    EXPECT_TRUE(walk({5, 0, 0}, 50) & CharacterMotor::Sides);
    EXPECT_NEAR(player.position().x, 2 - 0.5f - 0.4f, 0.03f);  // wall face less the radius
    const float x = player.position().x;
    walk({5, 0, 5}, 20);  // into the wall at 45 degrees: only the sideways part goes
    EXPECT_NEAR(player.position().x, x, 0.03f);
    EXPECT_NEAR(player.position().z, 2, 0.05f);
}

TEST_F(Motor, StepsUpLowLedgesButNotHighOnes) {
    struct Case {
        float ledge;
        bool climbs;
    };
    for (const Case& c : std::vector<Case>{{0.2f, true}, {0.5f, false}}) {
        SCOPED_TRACE(c.ledge);
        MotorScene t;
        t.box("ledge", {3, c.ledge / 2, 0}, {2, c.ledge, 10});
        t.walk({}, 2);
        t.walk({5, 0, 0}, 30);
        if (c.climbs) {
            EXPECT_GT(t.player.position().x, 2.5f);
            EXPECT_NEAR(t.player.position().y, c.ledge, 0.03f);
            EXPECT_TRUE(t.motor.isGrounded());
        } else {
            EXPECT_NEAR(t.player.position().x, 2 - 0.4f, 0.03f);
            EXPECT_NEAR(t.player.position().y, 0, 0.03f);
        }
    }
}

TEST_F(Motor, WalkingOffAnEdgeLeavesTheGroundAndFalls) {
    walk({}, 2);
    player.setPosition({19, 0, 0});  // the floor ends at x = 20
    walk({5, 0, 0}, 30);
    EXPECT_FALSE(motor.isGrounded());
    EXPECT_LT(player.position().y, -0.5f);
}

TEST_F(Motor, WalksOffALedgeOntoTheFloorBelowWithoutRisingOrHanging) {
    // Standing on a block whose top is 0.2 above the floor, walking off its far side.
    box("block", {0, 0.1f, 0}, {2, 0.2f, 2});
    player.setPosition({0, 0.2f, 0});
    walk({}, 2);
    ASSERT_TRUE(motor.isGrounded());
    for (int i = 0; i < 20; ++i) {
        walk({5, 0, 0});
        EXPECT_LE(player.position().y, 0.2f + motor.skinWidth + 1e-3f) << "step " << i;
    }
    EXPECT_GT(player.position().x, 1.5f);
    EXPECT_NEAR(player.position().y, 0, 0.03f);
    EXPECT_TRUE(motor.isGrounded());
}

TEST_F(Motor, ItIsPushedOutOfSomethingThatAppearedAroundIt) {
    box("crate", {0.5f, 0.5f, 0}, {1, 1, 1});  // overlapping the capsule's side
    walk({}, 3);
    EXPECT_LT(player.position().x, 0.5f - 0.5f - 0.4f + 0.03f);
}

}  // namespace
