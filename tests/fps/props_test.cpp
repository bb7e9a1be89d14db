// Props, explosions, arrows and the weapon effects reached through the main camera.

#include "fps/layers.hpp"
#include "fps/damage.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

namespace {

// A box 1.2 high, so a centre at 0.6 stands it on the floor. With 15 hit points one blow of 25
// sets it off, and its blast reaches 5 units. The world owns the object; the reference is good
// only until the barrel is spent and removed.
SceneObject& barrel(Kit& k, const std::string& name, Vec3 at) {
    SceneObject& o = k.box(name, at, {0.8f, 1.2f, 0.8f});
    auto& x = o.add<fps::ExplosiveProp>();
    x.hitPoints = 15;
    x.explosionRadius = 5;
    x.explosionDamage = 100;
    return o;
}

TEST(WeaponEffects, TheMainCamerasControllerLeadsToThePlayersEffects) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    EXPECT_EQ(fps::weaponEffects(k.world), p.effects);
    p.effects->ExplosionEffect({1, 2, 3});
    EXPECT_EQ(p.effects->explosions, 1);
    EXPECT_EQ(p.effects->lastExplosion, (Vec3{1, 2, 3}));
    // The lookup starts from the main camera's tag, so taking the tag away is enough to lose the
    // effects, though the player and the component are still there.
    p.eye->setTag("Untagged");
    EXPECT_EQ(fps::weaponEffects(k.world), nullptr) << "no main camera, no effects";
}

TEST(WeaponEffects, EffectsComeFromThePoolAndGoBackAfterTheirLifetime) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    fps::ObjectPool& pool = k.pool();
    p.effects->ExplosionEffect({0, 1, 5});
    EXPECT_EQ(pool.freeCount(), 0);
    // 80 frames of 0.02 s are 1.6 s, just past the effect's lifetime, after which it is back in
    // the pool.
    k.frames(80);  // 1.5 s
    EXPECT_EQ(pool.freeCount(), 1);
    p.effects->ExplosionEffect({0, 1, 6});
    EXPECT_EQ(pool.freeCount(), 0) << "the same object again";
    // Two explosions but one child: a pool that made a new object for the second would have two.
    EXPECT_EQ(pool.object().childCount(), 1);
}

TEST(ExplosiveProp, TheBlastHurtsByDistanceChainsAndThrowsLooseBodies) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, -4});
    SceneObject& first = barrel(k, "First", {0, 0.6f, 0});
    // 4 from the first barrel, inside its radius of 5, so the first blast is enough to set it off.
    SceneObject& second = barrel(k, "Second", {4, 0.6f, 0});
    EnemyParts near_ = k.enemy("Near", {0, 0, 1});
    // 12 or more from both barrels, well outside either blast, so its hit points must stay at 100.
    EnemyParts far_ = k.enemy("Far", {0, 0, 12});
    SceneObject& loose = k.box("Loose", {-2, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    auto& rb = loose.add<physics::RigidBody>();
    rb.setMass(2);
    k.frames(10);

    // Both blasts run inside this one call: the second barrel has already exploded, and the damage
    // is dealt, before any frame passes.
    first.get<fps::ExplosiveProp>()->ApplyDamage(25);
    EXPECT_TRUE(first.get<fps::ExplosiveProp>()->exploded);
    EXPECT_TRUE(second.get<fps::ExplosiveProp>()->exploded) << "caught in the first blast";
    EXPECT_EQ(p.effects->explosions, 2);
    // The near enemy is hurt once by each blast, though both its colliders are inside.
    EXPECT_LT(near_.body->hitPoints, 100 - 50);
    EXPECT_TRUE(near_.ai->huntPlayer);
    EXPECT_EQ(far_.body->hitPoints, 100);
    // The damage falls in a straight line to nothing at 5. The player is about 4.05 from the first
    // barrel and loses about 19; the second is about 5.7 away and takes nothing. Read before the
    // next frame, because the first barrel is gone after it.
    const float away = distance(p.root->position(), first.position());
    EXPECT_NEAR(p.pc->hitPoints, 100 - 100 * (1 - away / 5), 1e-3f) << "the player within reach of the first only";
    // The push shows in the loose body's velocity only once a frame has run.
    k.frames();
    EXPECT_GT(rb.velocity().length(), 1);
    EXPECT_EQ(k.world.findPath("First"), nullptr) << "spent, it is gone";
}

TEST(ExplosiveProp, AnEnemyAtTheCentreDiesThroughTheDeathHookOnce) {
    Kit k;
    k.floor();
    // 20 away, so the blast cannot touch the player and the list of hooks holds nothing but the
    // enemy's death.
    k.player({0, 0, -20});
    SceneObject& b = barrel(k, "Barrel", {0, 0.6f, 0});
    k.enemy("Guard", {0.8f, 0, 0});
    k.frames();
    // The guard's origin is 1 from the barrel's. With the falloff checked for the player, 100
    // would deal only 80 there and leave it alive, while 300 deals 240.
    b.get<fps::ExplosiveProp>()->explosionDamage = 300;
    b.get<fps::ExplosiveProp>()->Explode();
    // Called again in the same frame, while the barrel still exists. The second call must do
    // nothing, so the death is reported once.
    b.get<fps::ExplosiveProp>()->Explode();
    EXPECT_EQ(k.hooks(), std::vector<std::string>{"EnemyDead"});
}

TEST(Props, TheFirstReceiverAPropCarriesTakesItsDamage) {
    Kit k;
    k.floor();
    SceneObject& both = k.box("Both", {0, 0.5f, 0}, {1, 1, 1});
    // The order of the two adds is what decides: the breakable part comes first and takes the
    // blow.
    both.add<fps::BreakableProp>().hitPoints = 10;
    both.add<fps::ExplosiveProp>().hitPoints = 10;
    SceneObject& plain = k.box("Plain", {3, 0.5f, 0}, {1, 1, 1});
    // 15 is more than the 10 of either part, so the explosive one staying whole shows that the
    // damage was not passed on to it as well.
    EXPECT_EQ(fps::applyDamage(both, {.amount = 15}), fps::DamageTaker::Prop);
    EXPECT_TRUE(both.get<fps::BreakableProp>()->broken);
    EXPECT_FALSE(both.get<fps::ExplosiveProp>()->exploded);
    EXPECT_EQ(fps::applyDamage(plain, {.amount = 15}), fps::DamageTaker::None);
    // Marking the blow as an explosion does not make a taker of an object without one.
    EXPECT_EQ(fps::applyDamage(plain, {.amount = 15, .explosion = true}), fps::DamageTaker::None);
}

TEST(HangingProp, AHitDropsItOntoTheEnemyBelow) {
    Kit k;
    k.floor();
    k.player({0, 0, -20});
    EnemyParts e = k.enemy("Under", {0, 0, 0});
    SceneObject& lamp = k.world.create("Lamp");
    lamp.setPosition({0, 4, 0});
    lamp.add<physics::SphereCollider>().setRadius(0.3f);
    // Kinematic, the lamp ignores gravity and stays at its height until a hit releases it.
    lamp.add<physics::RigidBody>().setKinematic(true);
    auto& hanging = lamp.add<fps::HangingProp>();
    k.frames(20);
    EXPECT_NEAR(lamp.position().y, 4, 1e-4f) << "hangs until hit";
    // The smallest blow will do: the prop drops on being hit, whatever the amount.
    EXPECT_EQ(fps::applyDamage(lamp, {.amount = 1}), fps::DamageTaker::Prop);
    EXPECT_TRUE(hanging.dropped);
    // Waits for the fall for at most 100 frames, 2 s, and stops the test there if the lamp never
    // kills the guard.
    ASSERT_TRUE(k.until([&] { return e.body->dead; }, 100));
    EXPECT_EQ(k.hooks(), std::vector<std::string>{"EnemyDead"});
}

TEST(Arrows, ADroppedArrowFallsFreeAsSomethingToPickUp) {
    Kit k;
    k.floor();
    SceneObject& target = k.box("Target", {0, 1, 0}, {1, 2, 1});
    auto& body = target.add<physics::RigidBody>();
    body.setKinematic(true);
    SceneObject& a = k.world.create("Arrow");
    auto& box = a.add<physics::BoxCollider>();
    box.setSize({0.05f, 0.05f, 0.6f});
    a.add<physics::RigidBody>().setMass(0.1f);
    auto& arrow = a.add<fps::Arrow>();
    // The target's near face is at z -0.5, so the arrow's centre ends up 0.1 inside it. Sticking
    // makes the arrow a kinematic child with a trigger collider, so it follows the target without
    // pushing against it.
    arrow.stickInto(target, {0, 1.5f, -0.4f}, {0, 0, 1});
    EXPECT_EQ(a.parent(), &target);
    EXPECT_TRUE(a.get<physics::RigidBody>()->isKinematic);
    EXPECT_TRUE(box.isTrigger);
    k.frames(10);
    EXPECT_TRUE(near(a.position(), {0, 1.5f, -0.4f}, 1e-4f)) << "stuck, it does not fall";

    // Undoes each part of the sticking: no parent, a moving body, a solid collider. The tag is
    // what lets the player pick the arrow up.
    fps::dropArrows(target);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_FALSE(a.get<physics::RigidBody>()->isKinematic);
    EXPECT_FALSE(box.isTrigger);
    EXPECT_EQ(a.tag(), fps::kTagUsable);
    EXPECT_TRUE(arrow.falling);
    // 0.2 s of free fall under normal gravity is about 0.2, so from 1.5 the arrow should be near
    // 1.3, clearly under the limit below.
    k.frames(10);
    EXPECT_LT(a.position().y, 1.4f);
}

}  // namespace

namespace {

// One rule for every blow, whatever dealt it: a hit zone first (times its multiplier), then
// the enemy or player the object belongs to, then a prop on the object itself.
TEST(Damage, EveryBlowFindsItsTakerByOneRule) {
    struct Case {
        const char* name;
        // An unknown name is not caught: the choice further down falls through to the rock.
        const char* target;  // "head", "body", "arm" (a bare child of the enemy), "player", "eye", "crate", "rock"
        fps::DamageTaker taker;
        float enemyLoses, playerLoses;
        bool crateBroken;
    };
    const std::vector<Case> cases = {
        {"a head zone multiplies", "head", fps::DamageTaker::Enemy, 40, 0, false},
        {"the body itself", "body", fps::DamageTaker::Enemy, 10, 0, false},
        {"a bare part of the enemy feeds its body", "arm", fps::DamageTaker::Enemy, 10, 0, false},
        {"the player", "player", fps::DamageTaker::Player, 0, 10, false},
        {"a part of the player", "eye", fps::DamageTaker::Player, 0, 10, false},
        {"a prop", "crate", fps::DamageTaker::Prop, 0, 0, true},
        {"nothing that takes damage", "rock", fps::DamageTaker::None, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        PlayerParts p = k.player({0, 0, -10});
        EnemyParts e = k.enemy("Guard", {0, 0, 10});
        // Set here so that the expected loss does not hang on the kit's own value: 10 x 4 = 40 for
        // the head against 10 for the body.
        e.head->get<fps::EnemyHitZone>()->multiplier = 4;
        // Has no component of its own, so the damage can find the guard only by going up to the
        // parent.
        SceneObject& arm = k.world.create("Arm", e.root);
        SceneObject& crate = k.box("Crate", {5, 0.5f, 0}, {1, 1, 1});
        // Fewer than the 10 of the blow, so one hit breaks it.
        crate.add<fps::BreakableProp>().hitPoints = 5;
        SceneObject& rock = k.box("Rock", {-5, 0.5f, 0}, {1, 1, 1});
        const std::string t = c.target;
        // Every branch is an object and not a copy, so the reference binds to the very object in
        // the scene.
        SceneObject& target = t == "head"     ? *e.head
                              : t == "body"   ? *e.root
                              : t == "arm"    ? arm
                              : t == "player" ? *p.root
                              : t == "eye"    ? *p.eye
                              : t == "crate"  ? crate
                                              : rock;
        const float enemyBefore = e.body->hitPoints, playerBefore = p.pc->hitPoints;
        // Asked before the blow, while nothing is hurt or broken yet; it must name the same taker
        // that applyDamage then returns.
        EXPECT_EQ(fps::damageTakerOf(target), c.taker);
        EXPECT_EQ(fps::applyDamage(target, {.amount = 10, .attacker = e.root, .melee = true}), c.taker);
        EXPECT_FLOAT_EQ(enemyBefore - e.body->hitPoints, c.enemyLoses);
        EXPECT_FLOAT_EQ(playerBefore - p.pc->hitPoints, c.playerLoses);
        EXPECT_EQ(crate.get<fps::BreakableProp>()->broken, c.crateBroken);
        if (c.playerLoses > 0) {
            EXPECT_EQ(p.pc->lastAttacker.get(), e.root) << "the attacker and the kind of blow reach the player";
            EXPECT_TRUE(p.pc->lastHitMelee);
        }
    }
}

}  // namespace
