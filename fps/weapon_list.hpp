#pragma once
// The player weapon list: the weapons on its object's descendants, by slot. Switching to
// a slot puts the drawn weapon away and draws that one, if it is owned.

#include <vector>

#include "engine/component.hpp"

namespace fps {

class Weapon;
class Gun;

class WeaponList : public engine::Script {
    ENGINE_KIND(WeaponList)
public:
    int startSlot = -1;    // drawn at the first frame when owned; -1 for none
    int currentSlot = -1;  // set by code: the drawn weapon's slot, -1 for none

    // The weapon in that slot, owned or not; null when the list has none.
    Weapon* weapon(int slot) const;
    std::vector<Weapon*> weapons() const;
    Weapon* current() const;
    Gun* currentGun() const;

    // Draws the weapon of that slot if it is owned; false (and nothing changes) otherwise.
    bool switchTo(int slot);
    void SwitchWeapon(int slot) { switchTo(slot); }
    // Marks the slot's weapon owned and draws it (the mission's hand-over).
    bool handOver(int slot);
    // The next owned slot after the current one, wrapping; -1 when none is owned.
    int nextOwnedSlot() const;

protected:
    void onCreate() override;
    void onFirstFrame() override;
};

}  // namespace fps
