#pragma once
// What the mission's HUD tells the player beyond the counters the mission controller
// writes: where the shot goes (a crosshair while a gun is drawn and the scope is down), the
// rounds left, a mark when a shot lands on an enemy, a red flash when the player is hurt,
// an alert when the guards have been set hunting, how near a guard is to noticing the player, and the countdown turning red in its
// last seconds. It only reads the player, the mission and the clock and writes the HUD, so
// a headless run's events are the same with or without it.

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"

namespace fps {
class PlayerController;
}

namespace game {

class Countdown;

class MissionHud : public engine::Script {
    ENGINE_KIND(MissionHud)
public:
    engine::Ref<fps::PlayerController> player;
    engine::Ref<Countdown> countdown;
    engine::Ref<engine::SceneObject> crosshair;
    engine::Ref<engine::ui::Label> ammoText;
    engine::Ref<engine::SceneObject> ammoPlate;  // under the count, shown with it
    engine::Ref<engine::SceneObject> hitMarker;
    engine::Ref<engine::ui::Image> damageFlash;
    engine::Ref<engine::SceneObject> alert;
    // A mark that fills as the most wary living guard notices the player, red once one hunts.
    engine::Ref<engine::SceneObject> watchedMark;
    engine::Ref<engine::ui::Image> awarenessMeter;
    float lowTimeSeconds = 30;  // the countdown's own label turns red from here
    float alertSeconds = 3;     // real seconds the alert stays up

    // "12 / 30", "RELOADING" or nothing without a gun.
    static std::string ammoLine(int ammo, int magazine, bool reloading);

protected:
    void onLateFrame() override;

private:
    float lastHitPoints_ = -1;
    int lastEnemyHits_ = -1;
    double hitMarkerUntil_ = 0;
    double flashFrom_ = -1;
    double alertUntil_ = 0;
    bool alerted_ = false;
};

}  // namespace game
