/*
 * Finds weapons among the object's children by slot and draws one by switching their objects on
 * and off. currentSlot records which is drawn, and lookups scan the children afresh, so no list
 * has to be kept in step. The first draw and a handover both go through switchTo.
 */
#include "fps/weapon_list.hpp"

#include <algorithm>

#include "engine/describe.hpp"
#include "fps/sounds.hpp"
#include "fps/weapon.hpp"

namespace fps {

ENGINE_DEFINE_KIND(WeaponList)
void WeaponList::describe(engine::TypeBuilder<WeaponList>& t) {
    t.field("startSlot", &WeaponList::startSlot)
        .field("currentSlot", &WeaponList::currentSlot)
        .operation("SwitchWeapon", &WeaponList::SwitchWeapon);
}

std::vector<Weapon*> WeaponList::weapons() const { return object().getAllInChildren<Weapon>(true); }

Weapon* WeaponList::weapon(int slot) const {
    for (Weapon* w : weapons())
        if (w->slot == slot) return w;
    return nullptr;
}

Weapon* WeaponList::current() const { return currentSlot < 0 ? nullptr : weapon(currentSlot); }

// Null when nothing is drawn or the drawn weapon is not a Gun, such as the torch.
Gun* WeaponList::currentGun() const { return dynamic_cast<Gun*>(current()); }

// A weapon on the list's own object is skipped, since deactivating it would take the list along.
void WeaponList::onCreate() {
    // Only the drawn weapon is out; the scene may leave the others active.
    for (Weapon* w : weapons())
        if (w->slot != currentSlot && &w->object() != &object()) w->object().setActive(false);
}

void WeaponList::onFirstFrame() {
    if (startSlot >= 0 && currentSlot < 0) switchTo(startSlot);
}

// A missing or unowned weapon changes nothing. Asking for the drawn slot again succeeds without a
// sound.
bool WeaponList::switchTo(int slot) {
    Weapon* next = weapon(slot);
    if (!next || !next->owned) return false;
    Weapon* drawn = current();
    if (drawn && drawn != next) drawn->object().setActive(false);
    if (drawn != next) soundOn(object(), "weapon_switch", 0.7f);
    currentSlot = slot;
    next->object().setActive(true);
    return true;
}

bool WeaponList::handOver(int slot) {
    Weapon* w = weapon(slot);
    if (!w) return false;
    w->owned = true;
    return switchTo(slot);
}

int WeaponList::nextOwnedSlot() const {
    std::vector<int> slots;
    for (Weapon* w : weapons())
        if (w->owned) slots.push_back(w->slot);
    if (slots.empty()) return -1;
    std::sort(slots.begin(), slots.end());
    // With 14, 20 and 21 owned, 20 leads to 21, and 21 wraps round to 14.
    auto after = std::upper_bound(slots.begin(), slots.end(), currentSlot);
    return after == slots.end() ? slots.front() : *after;
}

}  // namespace fps
