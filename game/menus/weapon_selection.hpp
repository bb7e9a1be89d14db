#pragma once
// The weapon screen: one gun at a time with its name, stat bars, bullets, reload time and
// price, stepped through with previous and next. An owned gun can be selected (the
// mission starts with it); guns 1 to 3 are earned by finishing Level 4, 8 and 12; guns
// from 4 on are bought with coins. The gun shown last is GameManager.gunNumber.
//
// The gun table is parallel arrays indexed by gun number; `guns` sets their count N.

#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "game/menus/menu_screen.hpp"

namespace game {

class WeaponSelection : public MenuScreen {
    ENGINE_KIND(WeaponSelection)
public:
    // Full bars: damage 200, critical hits 10, fire speed 10.
    static constexpr float kFullDamage = 200;
    static constexpr float kFullCriticalHits = 10;
    static constexpr float kFullFireSpeed = 10;
    // Guns up to this one are earned by progress; the ones after it are for sale.
    static constexpr int kLastEarnedGun = 3;

    engine::Ref<engine::SceneObject> bannerObject;

    std::vector<engine::Ref<engine::SceneObject>> guns;
    std::vector<engine::Ref<engine::SceneObject>> glows;
    std::vector<float> damage;
    std::vector<float> criticalHits;
    std::vector<float> fireSpeed;
    std::vector<float> bullets;
    std::vector<float> reloadTime;
    std::vector<float> weaponPrices;
    std::vector<std::string> gunNames;

    engine::Ref<engine::ui::Image> damageFiller;
    engine::Ref<engine::ui::Image> criticalHitFiller;
    engine::Ref<engine::ui::Image> fireSpeedFiller;
    engine::Ref<engine::ui::Label> bulletText;
    engine::Ref<engine::ui::Label> reloadTimeText;
    engine::Ref<engine::ui::Label> buyText;
    engine::Ref<engine::ui::Label> gunNameText;
    engine::Ref<engine::ui::Label> unlockText;
    engine::Ref<engine::SceneObject> lockedImage;
    engine::Ref<engine::SceneObject> buyButton;
    engine::Ref<engine::SceneObject> selectButton;
    engine::Ref<engine::SceneObject> notEnoughCoinsDialouge;
    engine::Ref<engine::SceneObject> previousButton;
    engine::Ref<engine::SceneObject> nextButton;
    int gunNo = 0;

    // The hint of a gun earned by progress (1 to 3), else empty.
    static std::string unlockHint(int gun);

    int gunCount() const { return static_cast<int>(guns.size()); }
    bool owned(int gun);

    void gunButtonClicked(int gunNumber);
    void updateGunStats(int gunNumber);
    void gunsActivation();
    void previousButtonClicked();
    void nextButtonClicked();
    void buyButtonClicked();
    void selectButtonClicked();
    void backButtonClicked();

protected:
    void onCreate() override;
    void onFirstFrame() override;
    bool hasBackAction() const override { return true; }
    void backAction() override { backButtonClicked(); }

private:
    bool isGun(int gun) const { return gun >= 0 && gun < gunCount(); }
    // Table entry g, or a logged error and `fallback` when the table is shorter than `guns`.
    template <class T>
    T entry(const std::vector<T>& column, const char* name, int gun, T fallback) const;
};

}  // namespace game
