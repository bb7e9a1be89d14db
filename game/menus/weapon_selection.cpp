/*
 * Runs the screen where guns are browsed, bought and chosen. Stepping moves gunNo, and
 * gunButtonClicked() then copies the gun into GameManager's gunNumber, sets the buttons and lock,
 * and refreshes the stats; the first frame and a purchase go through it too. Ownership is read
 * from the settings store at each showing, not kept in a member. Buying works on gunNumber, so a
 * gun must have been shown before it can be bought here.
 */
#include "game/menus/weapon_selection.hpp"

#include <limits>

#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/game_state/scene_flow.hpp"
#include "platform/settings_store.hpp"

namespace game {

ENGINE_DEFINE_KIND(WeaponSelection)

void WeaponSelection::describe(engine::TypeBuilder<WeaponSelection>& t) {
    t.inherit<MenuScreen>()
        .field("bannerObject", &WeaponSelection::bannerObject)
        .field("guns", &WeaponSelection::guns)
        .field("glows", &WeaponSelection::glows)
        .field("damage", &WeaponSelection::damage)
        .field("criticalHits", &WeaponSelection::criticalHits)
        .field("fireSpeed", &WeaponSelection::fireSpeed)
        .field("bullets", &WeaponSelection::bullets)
        .field("reloadTime", &WeaponSelection::reloadTime)
        .field("weaponPrices", &WeaponSelection::weaponPrices)
        .field("gunNames", &WeaponSelection::gunNames)
        .field("damageFiller", &WeaponSelection::damageFiller)
        .field("criticalHitFiller", &WeaponSelection::criticalHitFiller)
        .field("fireSpeedFiller", &WeaponSelection::fireSpeedFiller)
        .field("bulletText", &WeaponSelection::bulletText)
        .field("reloadTimeText", &WeaponSelection::reloadTimeText)
        .field("buyText", &WeaponSelection::buyText)
        .field("gunNameText", &WeaponSelection::gunNameText)
        .field("unlockText", &WeaponSelection::unlockText)
        .field("lockedImage", &WeaponSelection::lockedImage)
        .field("buyButton", &WeaponSelection::buyButton)
        .field("selectButton", &WeaponSelection::selectButton)
        .field("notEnoughCoinsDialouge", &WeaponSelection::notEnoughCoinsDialouge)
        .field("previousButton", &WeaponSelection::previousButton)
        .field("nextButton", &WeaponSelection::nextButton)
        .field("gunNo", &WeaponSelection::gunNo)
        .operation("gunButtonClicked", &WeaponSelection::gunButtonClicked)
        .operation("updateGunStats", &WeaponSelection::updateGunStats)
        .operation("gunsActivation", &WeaponSelection::gunsActivation)
        .operation("previousButtonClicked", &WeaponSelection::previousButtonClicked)
        .operation("nextButtonClicked", &WeaponSelection::nextButtonClicked)
        .operation("buyButtonClicked", &WeaponSelection::buyButtonClicked)
        .operation("selectButtonClicked", &WeaponSelection::selectButtonClicked)
        .operation("backButtonClicked", &WeaponSelection::backButtonClicked);
}

namespace {

platform::SettingsStore& store(engine::World& w) { return w.services().get<platform::SettingsStore>(); }

void show(engine::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

void show(const engine::Ref<engine::SceneObject>& o, bool on) { show(o.get(), on); }

// Switches the label's whole object, so the text it holds is untouched and can be set while it is
// hidden.
void showLabel(const engine::Ref<engine::ui::Label>& label, bool on) {
    if (label) label->object().setActive(on);
}

void fill(const engine::Ref<engine::ui::Image>& image, float amount) {
    if (image) image->setFillAmount(amount);  // above 1 is a full bar
}

void setText(const engine::Ref<engine::ui::Label>& label, std::string text) {
    if (label) label->text = std::move(text);
}

}  // namespace

std::string WeaponSelection::unlockHint(int gun) {
    switch (gun) {
        case 1:
            return "Unlock this gun at Level 4";
        case 2:
            return "Unlock this gun at Level 8";
        case 3:
            return "Unlock this gun at Level 12";
        default:
            return {};
    }
}

// Checks the column's own length, since parallel columns can differ: with 6 guns and 5 prices, gun
// 5 logs an error and gets the fallback. T is deduced from both the column and the fallback, so
// callers must pass 0.0f or std::string(), not 0 or a literal.
template <class T>
T WeaponSelection::entry(const std::vector<T>& column, const char* name, int gun, T fallback) const {
    if (gun >= 0 && static_cast<std::size_t>(gun) < column.size()) return column[static_cast<std::size_t>(gun)];
    world().log().error("WeaponSelection on '" + object().path() + "': the gun table's " + name + " has no gun " +
                        std::to_string(gun));
    return fallback;
}

// A gun with no saved entry reads as 1; only a value equal to kYes counts as owned.
bool WeaponSelection::owned(int gun) { return store(world()).getInt(keys::gunUnlocked(gun), 1) == keys::kYes; }

void WeaponSelection::onCreate() {
    // The starting gun is everyone's, on every visit.
    store(world()).setInt(keys::gunUnlocked(0), keys::kYes);
    removeHudNavigationCanvas(world());
    manager().ShowBanner(0);
}

void WeaponSelection::onFirstFrame() {
    GameManager& gm = manager();
    gunNo = gm.gunNumber;
    // The manager's number can lie outside this scene's table. Gun 0 is used instead, and even
    // with an empty table the later calls hold, because gunsActivation() and gunButtonClicked()
    // both check isGun() themselves.
    if (!isGun(gunNo)) {
        world().log().error("WeaponSelection: gun " + std::to_string(gunNo) +
                            " is not in the gun table; showing gun 0");
        gunNo = 0;
    }
    gm.InActiveLoading();
    EneryBarObjHandler();
    CheckSoundOnStarting();
    gunsActivation();
    showCoins();
    auto& s = store(world());
    // The stored mark separates a return visit, which reopens on the manager's gun, from a first
    // one, which shows gun 0 and then writes the mark.
    if (s.getInt(keys::WeaponStatePreserve, 1) == keys::kYes) {
        gunButtonClicked(gunNo);
    } else {
        // The first visit shows the starting gun, and the step controls follow it.
        if (gunNo != 0) {
            gunNo = 0;
            // The earlier call set the step controls for the old gunNo, and gunButtonClicked()
            // does not touch them, so they have to be worked out again here.
            gunsActivation();
        }
        gunButtonClicked(0);
        s.setInt(keys::WeaponStatePreserve, keys::kYes);
    }
    show(bannerObject, true);
}

// Shows only the gun at gunNo and hides a step control that has nowhere to go. With 6 guns, gunNo
// 0 hides previous and gunNo 5 hides next, since 5 + 1 is not below 6.
void WeaponSelection::gunsActivation() {
    for (auto& gun : guns) show(gun, false);
    show(previousButton, gunNo != 0);
    show(nextButton, gunNo + 1 < gunCount());
    if (isGun(gunNo)) show(guns[static_cast<std::size_t>(gunNo)], true);
}

// Shows one gun in full, leaving gunNo and the step controls to the caller. An unknown number is
// logged and changes nothing.
void WeaponSelection::gunButtonClicked(int gunNumber) {
    if (!isGun(gunNumber)) {
        world().log().error("WeaponSelection: there is no gun " + std::to_string(gunNumber));
        return;
    }
    const int g = gunNumber;
    // Stored even for a gun the player does not own, because buyButtonClicked() takes the gun to
    // sell from here.
    manager().gunNumber = g;
    // Ownership is tested first, so a gun earned or bought never shows a lock or a price button.
    // Of the rest, gun 4 is above kLastEarnedGun and for sale, while gun 2 is locked with its
    // level hint. Each branch sets all four objects, as the previous gun may have left any of them
    // on.
    if (owned(g)) {
        show(buyButton, false);
        show(selectButton, true);
        showLabel(unlockText, false);
        show(lockedImage, false);
    } else if (g > kLastEarnedGun) {
        // For sale: no lock, whatever the gun shown before showed.
        show(buyButton, true);
        show(selectButton, false);
        showLabel(unlockText, false);
        show(lockedImage, false);
    } else {
        setText(unlockText, unlockHint(g));
        showLabel(unlockText, true);
        show(lockedImage, true);
        show(buyButton, false);
        show(selectButton, false);
    }
    for (int i = 0; i < gunCount(); ++i) {
        const bool shown = i == g;
        show(guns[static_cast<std::size_t>(i)], shown);
        // The glow list may be shorter than the gun list, so it has its own bound check.
        if (static_cast<std::size_t>(i) < glows.size()) show(glows[static_cast<std::size_t>(i)], shown);
    }
    updateGunStats(g);
}

void WeaponSelection::updateGunStats(int gunNumber) {
    const int g = gunNumber;
    // Bars take a share of the full value: damage 150 of 200 fills 0.75. A missing entry falls
    // back to 0 and leaves the bar empty.
    fill(damageFiller, entry(damage, "damage", g, 0.0f) / kFullDamage);
    fill(criticalHitFiller, entry(criticalHits, "criticalHits", g, 0.0f) / kFullCriticalHits);
    fill(fireSpeedFiller, entry(fireSpeed, "fireSpeed", g, 0.0f) / kFullFireSpeed);
    setText(bulletText, engine::ui::numberText(entry(bullets, "bullets", g, 0.0f)));
    setText(reloadTimeText, engine::ui::numberText(entry(reloadTime, "reloadTime", g, 0.0f)) + "s");
    setText(buyText, engine::ui::numberText(entry(weaponPrices, "weaponPrices", g, 0.0f)));
    setText(gunNameText, entry(gunNames, "gunNames", g, std::string()));
}

void WeaponSelection::previousButtonClicked() {
    if (gunNo <= 0) return;  // the control is hidden at the first gun
    --gunNo;
    show(previousButton, gunNo != 0);
    // After a step back there is always a later gun, so next needs no test.
    show(nextButton, true);
    gunButtonClicked(gunNo);
}

void WeaponSelection::nextButtonClicked() {
    if (gunNo + 1 >= gunCount()) return;  // the control is hidden at the last gun
    ++gunNo;
    show(previousButton, true);
    show(nextButton, gunNo != gunCount() - 1);
    gunButtonClicked(gunNo);
}

void WeaponSelection::buyButtonClicked() {
    GameManager& gm = manager();
    const int g = gm.gunNumber;
    // Only a gun for sale and not yet owned is bought, whatever calls this.
    if (!isGun(g) || g <= kLastEarnedGun || owned(g)) return;
    // A gun missing from the price list is never sold for nothing.
    const float price = entry(weaponPrices, "weaponPrices", g, std::numeric_limits<float>::infinity());
    const float balance = gm.Money();
    // An exact balance is enough: 500 coins buy a gun priced 500 and leave 0. The infinite
    // fallback price is above any finite balance, so an unpriced gun ends in the dialogue.
    if (balance >= price) {
        // The transaction lasts until the end of this block, so both the unlock and the new
        // balance are written while it is open. Moving either out would break the pairing.
        platform::SettingsTransaction purchase(store(world()));  // the gun and its price, together
        store(world()).setInt(keys::gunUnlocked(g), keys::kYes);
        gm.Money(balance - price);
        showCoins();
        // Comes after the unlock is stored, so owned() finds it and the buy button gives way to
        // select.
        gunButtonClicked(g);
    } else {
        show(notEnoughCoinsDialouge, true);
    }
}

// Passes no gun along, because gunButtonClicked() has already put the shown one in GameManager's
// gunNumber.
void WeaponSelection::selectButtonClicked() { manager().LoadLevel("Game Play"); }

void WeaponSelection::backButtonClicked() { manager().LoadLevel("Level Selection"); }

}  // namespace game
