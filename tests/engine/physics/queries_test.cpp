#include "tests/engine/physics/support.hpp"

using namespace physics_test;
using namespace engine::physics;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using Names = std::vector<std::string>;

namespace {

Names namesOf(const std::vector<Hit>& hits) {
    Names out;
    for (auto& h : hits) out.push_back(h.object->name());
    return out;
}
Names namesOf(const std::vector<Collider*>& cs) {
    Names out;
    for (auto* c : cs) out.push_back(c->object().name());
    return out;
}
std::string nameOf(const std::optional<Hit>& h) { return h ? h->object->name() : "nothing"; }

TEST_F(PhysicsTest, EveryQuerySelectsByTheLayerOfTheCollidersObject) {
    // Along +z, nearest first; they enter the world in another order.
    box("L13", {0, 0, 15}, {1, 1, 1}, 13);
    box("L0", {0, 0, 5}, {1, 1, 1}, 0);
    box("L11", {0, 0, 10}, {1, 1, 1}, 11);
    box("L31", {0, 0, 20}, {1, 1, 1}, 31);
    struct Case {
        const char* name;
        LayerMask mask;
        Names byDistance;
        Names byEntry;
    };
    const std::vector<Case> cases = {
        {"every layer", kAllLayers, {"L0", "L11", "L13", "L31"}, {"L13", "L0", "L11", "L31"}},
        {"from an int field holding -1", maskFromInt(-1), {"L0", "L11", "L13", "L31"}, {"L13", "L0", "L11", "L31"}},
        {"layer 0", layerBit(0), {"L0"}, {"L0"}},
        {"player and enemies", layerBit(11) | layerBit(13), {"L11", "L13"}, {"L13", "L11"}},
        {"the sign bit", layerBit(31), {"L31"}, {"L31"}},
        {"all but 0", ~layerBit(0), {"L11", "L13", "L31"}, {"L13", "L11", "L31"}},
        {"none", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = c.byDistance.empty() ? "nothing" : c.byDistance.front();
        EXPECT_EQ(nameOf(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask)), first);
        EXPECT_EQ(namesOf(physics.raycastAll({0, 0, 0}, {0, 0, 1}, 100, c.mask)), c.byDistance);
        EXPECT_EQ(nameOf(physics.linecast({0, 0, 0}, {0, 0, 25}, c.mask)), first);
        EXPECT_EQ(namesOf(physics.overlapSphere({0, 0, 12.5f}, 8.5f, c.mask)), c.byEntry);
        EXPECT_EQ(nameOf(physics.sweepCapsule({0, 0, 0}, {0, 0, 25}, 0.3f, 1, c.mask)), first);
    }
}

TEST_F(PhysicsTest, ARayReportsItsNearestHitWithPointNormalDistanceAndCollider) {
    auto& far = sphere("far", {0, 0, 8}, 1);
    auto& front = box("front", {0, 0, 4}, {2, 2, 2});
    auto hit = physics.raycast({0, 0.5f, 0}, {0, 0, 2}, 20);  // direction need not be unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &front);
    EXPECT_EQ(hit->object.get(), &front.object());
    EXPECT_FLOAT_EQ(hit->distance, 3);
    EXPECT_TRUE(near(hit->point, {0, 0.5f, 3}, 1e-4f));
    EXPECT_TRUE(near(hit->normal, {0, 0, -1}, 1e-4f));

    // Past the box's reach nothing is hit; a shorter ray stops before it.
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 2.9f));
    auto all = physics.raycastAll({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FLOAT_EQ(all[0].distance, 3);
    EXPECT_EQ(all[1].collider.get(), &far);
    EXPECT_NEAR(all[1].distance, 7, 1e-4f);
}

TEST_F(PhysicsTest, AMeshCrossedAtTwoTrianglesIsOneHit) {
    // A closed unit cube as a mesh.
    auto& mesh = object("cube", {0, 0, 5}).add<MeshCollider>();
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    mesh.setMesh(v, {1, 3, 7, 1, 7, 5, 0, 4, 6, 0, 6, 2, 2, 6, 7, 2, 7, 3,
                     0, 1, 5, 0, 5, 4, 4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1});
    auto all = physics.raycastAll({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].distance, 4.5f, 1e-4f);
    EXPECT_TRUE(near(all[0].normal, {0, 0, -1}, 1e-4f));
}

TEST_F(PhysicsTest, TriggersAreSkippedUnlessAskedFor) {
    sphere("volume", {0, 0, 3}, 1).setTrigger(true);
    box("wall", {0, 0, 6});
    EXPECT_EQ(nameOf(physics.raycast({0, 0, 0}, {0, 0, 1})), "wall");
    EXPECT_EQ(nameOf(physics.raycast({0, 0, 0}, {0, 0, 1}, PhysicsWorld::kFar, kAllLayers, true)), "volume");
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0, 4.5f}, 2)), Names{"wall"});
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0, 4.5f}, 2, kAllLayers, true)), (Names{"volume", "wall"}));
    EXPECT_EQ(nameOf(physics.sweepCapsule({0, 0, 0}, {0, 0, 10}, 0.3f, 1)), "wall");
}

TEST_F(PhysicsTest, ALineFromInsideAColliderSeesPastIt) {
    // What a blast's line of sight relies on: from an enemy's own position to the mine.
    auto& enemy = box("enemy", {0, 0, 0}, {1, 2, 1}, 13);
    auto& mine = box("mine", {0, 0, 6}, {0.5f, 0.2f, 0.5f});
    auto hit = physics.linecast(enemy.object().position(), mine.object().position());
    EXPECT_EQ(nameOf(hit), "mine");
    box("wall", {0, 0, 3}, {4, 4, 0.2f});
    EXPECT_EQ(nameOf(physics.linecast(enemy.object().position(), mine.object().position())), "wall");
    // A sphere overlap counts a collider it merely touches the inside of.
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0, 0}, 0.1f)), Names{"enemy"});
}

TEST_F(PhysicsTest, QueriesSeeEveryChangeMadeSoFarThisFrame) {
    auto& b = box("b", {0, 0, 5});
    auto distanceAhead = [&] {
        auto h = physics.raycast({0, 0, 0}, {0, 0, 1}, 50);
        return h ? h->distance : -1.0f;
    };
    EXPECT_FLOAT_EQ(distanceAhead(), 4.5f);  // created this frame
    b.object().setPosition({0, 0, 10});
    EXPECT_FLOAT_EQ(distanceAhead(), 9.5f);  // moved
    b.setSize({1, 1, 3});
    EXPECT_FLOAT_EQ(distanceAhead(), 8.5f);  // resized
    b.setCenter({0, 0, -1});
    EXPECT_FLOAT_EQ(distanceAhead(), 7.5f);  // re-centred
    b.object().setLocalScale({1, 1, 2});
    EXPECT_FLOAT_EQ(distanceAhead(), 5);  // scaled: centre at 8, 6 long
    b.object().setLocalScale({1, 1, 1});
    b.setCenter({});
    b.setSize({3, 1, 1});
    EXPECT_FLOAT_EQ(distanceAhead(), 9.5f);
    b.object().setRotation(Quat::euler(0, 90, 0));
    EXPECT_NEAR(distanceAhead(), 8.5f, 1e-4f);  // turned lengthwise
    b.setEnabled(false);
    EXPECT_FLOAT_EQ(distanceAhead(), -1);
    b.setEnabled(true);
    b.object().setLayer(13);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 50, layerBit(0)));  // layers are read live

    // Children follow their parents.
    SceneObject& parent = object("parent", {0, 0, 0});
    auto& child = world.create("child", &parent).add<SphereCollider>();
    child.object().setLocalPosition({3, 0, 0});
    parent.setPosition({0, 0, -20});
    auto h = physics.raycast({3, 0, -30}, {0, 0, 1}, 50);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->collider.get(), &child);
    EXPECT_NEAR(h->distance, 9.5f, 1e-4f);
}

// Only colliders on or below moved objects are brought up to date: a move far up the
// tree, a re-parenting, and a move of one collider among untouched ones must all show.
TEST_F(PhysicsTest, AMoveReachesEveryColliderBelowItAndOnlyWhatMovedChanges) {
    auto hitAt = [&](Vec3 from) { return nameOf(physics.raycast(from, {0, 0, 1}, 30)); };
    std::vector<BoxCollider*> row;
    for (int i = 0; i < 5; ++i) row.push_back(&box("still " + std::to_string(i), {10.0f + 3 * i, 0, 5}));
    SceneObject& top = object("top", {0, 0, 0});
    SceneObject& middle = world.create("middle", &top);
    SceneObject& leaf = world.create("leaf", &middle);
    leaf.setLocalPosition({0, 0, 5});
    leaf.add<SphereCollider>().setRadius(0.5f);
    EXPECT_EQ(hitAt({0, 0, 0}), "leaf");
    top.setPosition({-6, 0, 0});  // two levels up
    EXPECT_EQ(hitAt({0, 0, 0}), "nothing");
    EXPECT_EQ(hitAt({-6, 0, 0}), "leaf");
    SceneObject& other = object("other", {-12, 0, 0});
    leaf.setParent(&other, false);  // keeps its local pose under the new parent
    EXPECT_EQ(hitAt({-6, 0, 0}), "nothing");
    EXPECT_EQ(hitAt({-12, 0, 0}), "leaf");
    row[2]->object().setPosition({16, 0, 8});
    steps(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hitAt({10.0f + 3 * i, 0, 0}), "still " + std::to_string(i)) << i;
    EXPECT_NEAR(physics.raycast({16, 0, 0}, {0, 0, 1}, 30)->distance, 7.5f, 1e-4f);
}

TEST_F(PhysicsTest, ACapsuleSweepStopsAtTheFirstSurfaceItMovesInto) {
    floor();
    box("wall", {3, 1, 0}, {1, 2, 4});
    // Standing on the floor (touching it): sideways moves are not stopped by it.
    auto hit = physics.sweepCapsule({0, 1, 0}, {5, 1, 0}, 0.5f, 2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "wall");
    EXPECT_NEAR(hit->distance, 2, 1e-3f);
    EXPECT_TRUE(near(hit->normal, {-1, 0, 0}, 1e-3f));
    // Straight down into the floor from above.
    hit = physics.sweepCapsule({0, 3, 0}, {0, -1, 0}, 0.5f, 2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "floor");
    EXPECT_NEAR(hit->distance, 2, 1e-3f);
    // Its own object's colliders are passed through when it says so.
    EXPECT_FALSE(physics.sweepCapsule({0, 1, 0}, {5, 1, 0}, 0.5f, 2, kAllLayers, world.findPath("wall")));
    // Overlap: how far to push a capsule sunk 0.25 into the floor.
    EXPECT_TRUE(near(physics.capsulePenetration({0, 0.75f, 0}, 0.5f, 2), {0, 0.25f, 0}, 1e-3f));
    EXPECT_TRUE(near(physics.capsulePenetration({0, 1.5f, 0}, 0.5f, 2), {}, 1e-6f));
}

}  // namespace

namespace {

TEST_F(PhysicsTest, FieldsWrittenDirectlyTakeEffectAtTheNextFixedStep) {
    // What a scene tool or the automation driver does: set the member, no setter.
    auto& b = box("b", {0, 0, 5});
    steps();
    b.size = {1, 1, 3};
    b.isTrigger = true;
    steps();
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}));
    auto h = physics.raycast({0, 0, 0}, {0, 0, 1}, PhysicsWorld::kFar, kAllLayers, true);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->distance, 3.5f, 1e-4f);

    auto& rb = sphere("ball", {5, 10, 0}, 0.5f).object().add<RigidBody>();
    steps();
    rb.isKinematic = true;
    steps();
    const float y = rb.object().position().y;
    steps(5);
    EXPECT_FLOAT_EQ(rb.object().position().y, y);
}

}  // namespace
