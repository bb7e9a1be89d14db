// The hostage mission's trap and hostage zones, and the weapon pickup.

#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/render_settings.hpp"
#include "game/hazards/trap_trigger.hpp"
#include "game/game_state/saved_keys.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

using game::hazards::AutoWeaponPickup;
using game::hazards::TrapTrigger;

// Builds small hostage and weapon-pickup scenes, moves bodies into their trigger boxes and checks
// what follows. Each fixture wires a scene and steps it once before anyone enters; the tests then
// set positions directly and step frames, counted at 60 to the second. Results are read from
// object states, the ambient colour, the log, the calls recorded in fw and the number of success
// events. Delays are bracketed by a check shortly before the due frame and another shortly after
// it.
constexpr engine::Color kDark{0.1f, 0.1f, 0.1f, 1};
constexpr engine::Color kBright{0.9f, 0.9f, 0.8f, 1};

struct Trap : hazardtest::HazardKit {
    explicit Trap(int mission, const std::string& zoneName) {
        makeMission(mission);
        wall = &world.create("Wall");
        // Starts hidden, so a visible wall later can only come from the trap springing.
        wall->setActive(false);
        zone = &box(zoneName, {0, 0, 0}, {2, 2, 2});
        zone->get<engine::physics::BoxCollider>()->setTrigger(true);
        trap = &zone->add<TrapTrigger>();
        trap->wallObj = wall->ref();
        trap->dard = kDark;
        trap->bright = kBright;
        engine::SceneObject& body = world.create("Hostage Body");
        body.setActive(false);  // the controller is read at activation
        auto& animator = body.add<engine::anim::Animator>();
        animator.controllerName = "TestHostage";
        body.setActive(true);
        trap->anim = engine::Ref<engine::anim::Animator>(&animator);
        player = &makePlayer({10, 0, 0});
        // Settles the scene while the player is still outside the box, so that walkIn() produces a
        // fresh entry.
        step(2);
    }
    void walkIn() {
        player->setPosition({0, 0, 0});
        step(2);
    }
    engine::Color ambient() { return engine::RenderState::of(world).ambientColor; }

    engine::SceneObject* wall = nullptr;
    engine::SceneObject* zone = nullptr;
    TrapTrigger* trap = nullptr;
    engine::SceneObject* player = nullptr;
};

// Expected outcome for one zone name and mission. At most one of the two flags is set; with both
// false the zone must ignore the player.
struct ZoneCase {
    const char* name;
    int mission;
    bool springs;
    bool rescues;
};

TEST(Trap, RoleByExactNameOnlyInTheHostageMission) {
    const ZoneCase cases[] = {
        {"Trigger", 17, true, false},   {"Hostage", 17, false, true}, {"trigger", 17, false, false},
        {"Hostage ", 17, false, false}, {"Trap", 17, false, false},   {"Trigger", 16, false, false},
        {"Hostage", 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in mission " + std::to_string(c.mission));
        Trap k(c.mission, c.name);
        k.walkIn();
        EXPECT_EQ(k.wall->activeSelf(), c.springs);
        EXPECT_EQ(k.fw.with("hand over 14").size(), c.springs ? 1u : 0u);  // the torch
        // The roles retire the zone differently: a sprung trap deactivates its whole object, while
        // a rescue leaves the object active and disables just the collider.
        EXPECT_EQ(k.zone->activeSelf(), !c.springs);
        EXPECT_EQ(k.trap->anim->getBool("talking"), c.rescues);
        EXPECT_EQ(k.zone->get<engine::physics::BoxCollider>()->enabled(), !c.rescues);
        engine::Color want = c.springs ? kDark : c.rescues ? kBright : engine::RenderState::kDefaultAmbient;
        EXPECT_EQ(k.ambient(), want);
        // Five seconds outlast the rescue delay of about four, so a success count of 0 means none
        // was scheduled, not that it is still due.
        k.step(5 * 60);
        EXPECT_EQ(k.successEvents(), c.rescues ? 1 : 0);
        EXPECT_TRUE(k.fw.with("kill all").empty());  // a plain completion
    }
}

TEST(Trap, OthersThanThePlayerDoNothing) {
    Trap k(17, "Trigger");
    engine::SceneObject& crate = k.box("Crate", {5, 0, 5}, {0.5f, 0.5f, 0.5f});
    // The same crate set-up does reach the pickup's trigger in OtherCollidersOnlyLog, so silence
    // here means the entry was ignored.
    crate.add<engine::physics::RigidBody>().isKinematic = true;
    k.step(1);
    crate.setPosition({0, 0, 0});
    k.step(2);
    EXPECT_FALSE(k.wall->activeSelf());
    EXPECT_TRUE(k.zone->activeSelf());
}

TEST(Trap, PauseStretchesTheRescueDelay) {
    Trap k(17, "Hostage");
    k.walkIn();
    k.step(3 * 60);
    k.world.time().setScale(0);
    // Ten frozen seconds would be ample for a timer on real time; the count must still be 0.
    k.step(10 * 60);
    EXPECT_EQ(k.successEvents(), 0);
    k.world.time().setScale(1);
    // Running frames since the entry are now about 180 + 50 = 230, just short of 240; the next 20
    // pass the four-second mark.
    k.step(50);
    EXPECT_EQ(k.successEvents(), 0);
    k.step(20);
    EXPECT_EQ(k.successEvents(), 1);
}

struct Pickup : hazardtest::HazardKit {
    Pickup() {
        makeMission(6);
        // The handed-over number derives from this one: 2 + 20 gives the 22 expected below.
        manager().gunNumber = 2;
        store.setInt(game::keys::gunUnlocked(2), 2);
        zone = &box("Gun Pickup", {0, 0, 0}, {1.5f, 1.5f, 1.5f});
        zone->get<engine::physics::BoxCollider>()->setTrigger(true);
        model = &world.create("Gun Model", zone);
        weapon = &world.create("Sniper Rifle").add<testkit::Probe>();
        auto& p = zone->add<AutoWeaponPickup>();
        p.weaponToPickUp = engine::Ref<engine::Component>(weapon);
        p.pickupGun = model->ref();
        step(2);
    }
    engine::SceneObject* zone = nullptr;
    engine::SceneObject* model = nullptr;
    engine::Component* weapon = nullptr;
};

TEST(Pickup, PlayerGetsTheWeaponAndWinsOneSecondLater) {
    Pickup k;
    engine::SceneObject& p = k.makePlayer({10, 0, 0});
    k.step(2);
    p.setPosition({0, 0, 0});
    k.step(2);
    EXPECT_TRUE(k.logs.contains("Ontrigger"));
    // Comparing the whole list also proves that the weapon was granted once, not on both stepped
    // frames.
    EXPECT_EQ(k.fw.with("owned"), std::vector<std::string>{"owned Sniper Rifle true"});
    EXPECT_EQ(k.fw.with("hand over"), std::vector<std::string>{"hand over 22"});  // gunNumber + 20
    EXPECT_FALSE(k.model->activeSelf());
    k.world.time().setScale(0);  // a pause stretches the wait
    k.step(120);
    k.world.time().setScale(1);
    // About 52 unpaused frames have run by the next check, under the 60 of one second; 20 more
    // make 72.
    k.step(50);
    EXPECT_EQ(k.successEvents(), 0);
    k.step(20);
    EXPECT_EQ(k.successEvents(), 1);
    EXPECT_EQ(k.fw.with("kill all").size(), 1u);  // completion with index 1
}

TEST(Pickup, OtherCollidersOnlyLog) {
    Pickup k;
    engine::SceneObject& crate = k.box("Crate", {5, 0, 5}, {0.5f, 0.5f, 0.5f});
    crate.add<engine::physics::RigidBody>().isKinematic = true;
    k.step(1);
    crate.setPosition({0, 0, 0});
    k.step(2);
    // The log line is written before the player is told apart from other colliders, so it appears
    // for a crate too.
    EXPECT_TRUE(k.logs.contains("Ontrigger"));
    EXPECT_TRUE(k.fw.calls.empty());
    EXPECT_TRUE(k.model->activeSelf());
    k.step(120);
    EXPECT_EQ(k.successEvents(), 0);
}

}  // namespace
