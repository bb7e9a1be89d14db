/*
 * Turns the player's entry into a zone into mission events. Both classes act only on objects
 * tagged "Player" and report to LevelManager, first changing the scene and then completing the
 * level after a delay. TrapTrigger also needs the hostage mission to be running, and its object's
 * name picks the branch, so renaming that object in a scene changes or stops what it does.
 */
#include "game/hazards/trap_trigger.hpp"

#include "engine/describe.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render_settings.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/hazards/links.hpp"
#include "game/mission/level_manager.hpp"

namespace game::hazards {

ENGINE_DEFINE_KIND(TrapTrigger)
ENGINE_DEFINE_KIND(AutoWeaponPickup)

void TrapTrigger::describe(engine::TypeBuilder<TrapTrigger>& t) {
    t.field("wallObj", &TrapTrigger::wallObj)
        .field("dard", &TrapTrigger::dard)
        .field("bright", &TrapTrigger::bright)
        .field("anim", &TrapTrigger::anim)
        .operation("LoadLevel", &TrapTrigger::LoadLevel);
}

namespace {
bool inHostageMission() {
    // Without a GameManager the answer is no, and the zones stay idle.
    auto* gm = GameManager::Instance();
    return gm && gm->levelNo == TrapTrigger::kHostageMission;
}
}  // namespace

void TrapTrigger::onTriggerEnter(engine::SceneObject& other) {
    if (other.tag() != "Player") return;
    const std::string& role = object().name();
    if (role == "Trigger") {
        if (!inHostageMission()) return;
        if (wallObj) wallObj->setActive(true);
        if (auto* lm = LevelManager::Instance()) lm->TourchOn();
        engine::RenderState::of(world()).ambientColor = dard;
        // Switching the whole object off keeps the trap from springing again.
        object().setActive(false);
    } else if (role == "Hostage") {
        if (!inHostageMission()) return;
        // Only the collider goes off here: walking in again cannot schedule a second completion,
        // and the object stays active.
        if (auto* zone = object().get<engine::physics::Collider>()) zone->setEnabled(false);
        if (anim) anim->setBool("talking", true);
        engine::RenderState::of(world()).ambientColor = bright;
        // Found by name, so LoadLevel must remain registered in describe.
        callLater("LoadLevel", kRescueDelay);
    }
}

void TrapTrigger::LoadLevel() {
    if (auto* lm = LevelManager::Instance()) lm->LevelComplete(0);
}

void AutoWeaponPickup::describe(engine::TypeBuilder<AutoWeaponPickup>& t) {
    t.field("weaponToPickUp", &AutoWeaponPickup::weaponToPickUp).field("pickupGun", &AutoWeaponPickup::pickupGun);
}

void AutoWeaponPickup::onTriggerEnter(engine::SceneObject& other) {
    world().log().info("Ontrigger");
    if (other.tag() != "Player") return;
    if (weaponToPickUp)
        if (auto* links = fpsLinks(world())) links->setWeaponOwned(*weaponToPickUp, true);
    if (auto* lm = LevelManager::Instance()) lm->StartingGun3();
    if (pickupGun) pickupGun->setActive(false);
    startRoutine(levelComplete());
}

engine::Routine AutoWeaponPickup::levelComplete() {
    co_await engine::seconds(kCompleteDelay);
    // The manager is looked up again because the wait lies between this and the entry; an earlier
    // pointer might no longer hold.
    if (auto* lm = LevelManager::Instance()) lm->LevelComplete(1);
}

}  // namespace game::hazards
