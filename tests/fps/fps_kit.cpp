/*
 * Builds small scenes from real engine components and steps them in fixed time. The constructor
 * sets up the recorder whose entries hooks() and hookFrame() read back, while floor() and zone()
 * are variations on box(). player() and enemy() assemble object trees and return plain pointers
 * into the world, which are good only while those objects live. Tests build first and then run
 * frames, so that components start with their references already set.
 */
#include "tests/fps/fps_kit.hpp"

#include "engine/nav/nav_agent.hpp"
#include "engine/physics/character_motor.hpp"
#include "engine/render/scene_kinds.hpp"
#include "fps/layers.hpp"

namespace fpstest {

using engine::SceneObject;
using engine::Vec3;
namespace physics = engine::physics;

Kit::Kit() {
    fps::registerKinds(world.types());
    SceneObject& m = world.create("Mission");
    mission = &m.add<fps::ArenaMissionRecorder>();
}

// The body of a destructor runs before the members go, so the objects are cleared while the
// navigation system, destroyed ahead of the world, is still there.
Kit::~Kit() { world.clear(); }

void Kit::frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
}

std::vector<std::string> Kit::hooks() const {
    std::vector<std::string> out;
    // An entry is a frame number, a space and the name: "12 EnemyDead" gives "EnemyDead". An entry
    // without a space is kept whole, since npos + 1 wraps to 0.
    for (const auto& h : mission->hooks) out.push_back(h.substr(h.find(' ') + 1));
    return out;
}

long Kit::hookFrame(const std::string& name, int nth) const {
    for (const auto& h : mission->hooks) {
        const auto space = h.find(' ');
        // nth counts from 0 and drops only on a matching name, because && skips the decrement
        // otherwise. With nth = 1 the first match is passed over and the second returned.
        if (h.substr(space + 1) == name && nth-- == 0) return std::stol(h.substr(0, space));
    }
    return -1;
}

SceneObject& Kit::box(const std::string& name, Vec3 at, Vec3 size, int layer) {
    SceneObject& o = world.create(name);
    o.setLayer(layer);
    o.setPosition(at);
    o.add<physics::BoxCollider>().setSize(size);
    return o;
}

SceneObject& Kit::floor() { return box("Floor", {0, -0.5f, 0}, {60, 1, 60}); }

PlayerParts Kit::player(Vec3 at, float yaw) {
    PlayerParts p;
    SceneObject& root = world.create("Player");
    p.root = &root;
    root.setTag(fps::kTagPlayer);
    root.setLayer(fps::kLayerPlayer);
    root.setPosition(at);
    root.setRotation(engine::Quat::euler(0, yaw, 0));
    auto& capsule = root.add<physics::CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    // Half the height above the root, so the capsule stands on it and `at` is where the feet are.
    capsule.setCenter({0, 0.9f, 0});
    root.add<physics::RigidBody>().setKinematic(true);
    // Every layer but the player's own, so the motor is not blocked by the capsule on the same
    // object.
    root.add<physics::CharacterMotor>().collisionMask = static_cast<int>(~physics::layerBit(fps::kLayerPlayer));
    p.effects = &root.add<fps::WeaponEffects>();

    SceneObject& eye = world.create("Eye", &root);
    p.eye = &eye;
    eye.setLocalPosition({0, 1.6f, 0});
    eye.setTag("MainCamera");
    eye.add<engine::render::Camera>().fieldOfView = 60;
    eye.add<fps::CameraController>().player = root.ref();

    SceneObject& list = world.create("Weapons", &eye);
    p.weapons = &list.add<fps::WeaponList>();
    auto gun = [&](const char* name, int slot, bool owned) {
        SceneObject& g = world.create(name, &list);
        auto& gun = g.add<fps::Gun>();
        gun.slot = slot;
        gun.owned = owned;
        // Guns start put away; switchTo at the end of player() draws the rifle.
        g.setActive(false);
        return &gun;
    };
    p.gun = gun("Rifle", fps::gunSlot(0), true);
    p.spare = gun("Shotgun", fps::gunSlot(1), false);
    SceneObject& torch = world.create("Torch", &list);
    p.torch = &torch.add<fps::Torch>();
    p.torch->slot = fps::kTorchSlot;
    p.torchLight = &world.create("Beam", &torch);
    p.torch->light = p.torchLight->ref();
    torch.setActive(false);
    p.torchLight->setActive(false);

    SceneObject& hud = world.create("HUD");
    p.label = &world.create("Health Text", &hud).add<engine::ui::Label>();
    p.bar = &world.create("Health Bar", &hud).add<engine::ui::Image>();
    p.bar->setColor({0, 1, 0, 1});
    p.popUp = &world.create("Rewarded PopUp", &hud);
    p.popUp->setActive(false);
    // The recorder is shared by the whole kit, so a second player's pop-up replaces the first's
    // here.
    mission->rewardedPopUp = p.popUp->ref();
    p.fade = &world.create("Fade", &hud);
    p.fade->add<engine::ui::Image>().setColor({0, 0, 0, 0});
    p.fade->setActive(false);
    p.levelFade = &hud.add<fps::LevelFade>();
    p.levelFade->fadeObject = p.fade->ref();
    p.levelFade->fadeTime = 1;

    auto& pc = root.add<fps::PlayerController>();
    p.pc = &pc;
    pc.eye = eye.ref();
    pc.weapons = engine::Ref<fps::WeaponList>(p.weapons);
    pc.weaponEffects = engine::Ref<fps::WeaponEffects>(p.effects);
    pc.levelFade = engine::Ref<fps::LevelFade>(p.levelFade);
    pc.healthLabel = engine::Ref<engine::ui::Label>(p.label);
    pc.healthBar = engine::Ref<engine::ui::Image>(p.bar);
    // Left until last, when the guns have their slots and owned flags and the controller has its
    // references.
    p.weapons->switchTo(fps::gunSlot(0));
    return p;
}

EnemyParts Kit::enemy(const std::string& name, Vec3 at, float yaw) {
    EnemyParts e;
    SceneObject& root = world.create(name);
    e.root = &root;
    root.setLayer(fps::kLayerEnemy);
    root.setTag("Enemy");
    root.setPosition(at);
    root.setRotation(engine::Quat::euler(0, yaw, 0));
    auto& capsule = root.add<physics::CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    capsule.setCenter({0, 0.9f, 0});
    root.add<physics::RigidBody>().setKinematic(true);
    // This replaces the height set above. The body now ends at 1.4 m, just where the head's sphere
    // begins (1.6 less 0.2), so a level shot at the head meets the head zone and not the capsule.
    capsule.setHeight(1.4f);
    capsule.setCenter({0, 0.7f, 0});
    e.agent = &root.add<engine::NavAgent>();
    e.body = &root.add<fps::EnemyBodyReceiver>();
    e.ai = &root.add<fps::EnemyAI>();
    e.attack = &root.add<fps::EnemyAttack>();
    SceneObject& head = world.create("Head", &root);
    e.head = &head;
    head.setLayer(fps::kLayerEnemy);
    head.setLocalPosition({0, 1.6f, 0});
    head.add<physics::SphereCollider>().setRadius(0.2f);
    auto& zone = head.add<fps::EnemyHitZone>();
    zone.zone = "head";
    zone.multiplier = 4;
    return e;
}

SceneObject& Kit::zone(const std::string& name, const std::string& tag, Vec3 at, Vec3 size) {
    SceneObject& o = box(name, at, size);
    o.setTag(tag);
    o.get<physics::BoxCollider>()->setTrigger(true);
    return o;
}

fps::ObjectPool& Kit::pool() {
    // An existing pool is reused, so tests may call this repeatedly without adding a second one.
    if (auto* p = fps::objectPool(world)) return *p;
    return world.create("Object Pool").add<fps::ObjectPool>();
}

::testing::AssertionResult near(Vec3 a, Vec3 b, float tolerance) {
    if (distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is " << distance(a, b)
                                         << " from (" << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace fpstest
