#pragma once
// Weapons of the player weapon list, one per slot: guns from slot 20 (gun g in slot
// g + 20), the torch in slot 14. A weapon is drawn when its object is active.

#include <optional>
#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/physics/types.hpp"

namespace fps {

class PlayerController;
class ViewModel;

inline constexpr int kTorchSlot = 14;
inline constexpr int kFirstGunSlot = 20;
constexpr int gunSlot(int gunNumber) { return gunNumber + kFirstGunSlot; }

class Weapon : public engine::Script {
public:
    static constexpr const char* kKind = "Weapon";
    static void describe(engine::TypeBuilder<Weapon>& t);

    int slot = -1;
    bool owned = false;  // only an owned weapon can be drawn
    std::string weaponName;

protected:
    Weapon() = default;
};

// One row of the weapon screen's gun table.
struct GunStats {
    float damage = 0;
    float fireRate = 0;  // shots per second
    int magazine = 0;
    float reloadTime = 0;  // seconds
};

// A hit-scan gun fired from the player's eye.
class Gun final : public Weapon {
    ENGINE_KIND(Gun)
public:
    float damage = 35;
    float fireRate = 4;
    int magazine = 12;
    float reloadTime = 1.5f;
    float range = 300;
    float impactForce = 3;                         // push on a loose body hit, per shot
    float zoomFieldOfView = 25;                    // the scope's view while aiming
    engine::Ref<engine::SceneObject> muzzleFlash;  // shown for muzzleTime after each shot
    float muzzleTime = 0.05f;
    std::string shotSound = "shot_pistol";  // the gun's class: shot_pistol, shot_rifle ...
    float shotPitch = 1;                    // two guns of one class still sound apart
    float noiseRadius = 0;                  // metres guards hear a shot from; 0: by its class
    // Set by code.
    int ammo = -1;  // rounds in the magazine; -1 before the first draw (a full one)
    bool reloading = false;
    int shotsFired = 0;
    int enemyHits = 0;  // shots that landed on an enemy, for the HUD's hit mark

    void applyStats(const GunStats& row);
    GunStats stats() const { return {damage, fireRate, magazine, reloadTime}; }

    // Fires once if it can now; the shot's hit, if any.
    bool tryFire(PlayerController& shooter);
    void Reload();
    // Finishes a reload, hides the muzzle flash when their time has come.
    void update();
    bool ready() const;

protected:
    void onActivate() override;

private:
    void shoot(PlayerController& shooter);
    ViewModel* viewModel();
    double nextShot_ = 0;
    double reloadDone_ = 0;
    double flashOff_ = -1;
    double clickedAt_ = -1;  // the last empty click, so a held trigger clicks at a pace
};

// A light the player carries: on while drawn.
class Torch final : public Weapon {
    ENGINE_KIND(Torch)
public:
    engine::Ref<engine::SceneObject> light;  // switched with the torch; empty: its own object
protected:
    void onActivate() override;
    void onDeactivate() override;
};

}  // namespace fps
