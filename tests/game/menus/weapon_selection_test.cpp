// The weapon screen: browsing, locks, buying and the first opening.

#include "game/menus/weapon_selection.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

const std::string kCoins = "Canvas/Top Bar/Coins/Coins Text";

// Each test gets one simulated installation: the store plays the part of the saved file and the
// kit one run of the game on it. The store is declared first so that it is destroyed last, because
// the kit is given a pointer to it. Tests write keys to it directly and look there for what the
// screen saved.
struct Weapons : ::testing::Test {
    platform::MemorySettingsStore disk;
    std::unique_ptr<MenuKit> run = std::make_unique<MenuKit>(&disk);

    MenuKit& k() { return *run; }
    game::WeaponSelection& screen() { return k().get<game::WeaponSelection>("Screen"); }
    void open() { k().open("Weapon Selection"); }
    // The old kit is destroyed before the new one is built. A plain assignment would build the new
    // one first, and two runs would share the store for a moment. What survives a restart is
    // therefore what was written to the store.
    void restart() {
        run.reset();
        run = std::make_unique<MenuKit>(&disk);
        open();
    }
    // What the screen shows for the current gun.
    struct Shown {
        bool buy, select, unlockText, locked, previous, next;
        // Lets a test compare all six controls in one check, so a control that should have stayed
        // hidden is noticed along with the expected ones.
        bool operator==(const Shown&) const = default;
    };
    Shown shown() {
        return {k().shown("Canvas/Buy Button"),      k().shown("Canvas/Select Button"),
                k().shown("Canvas/Unlock Text"),     k().shown("Canvas/Display/Locked Image"),
                k().shown("Canvas/Previous Button"), k().shown("Canvas/Next Button")};
    }
    // Gives the one gun on display, or -1 if none is. On the way it also checks that each gun's
    // glow is shown exactly when the gun is, and that no second gun is visible, so each call tests
    // the whole display.
    int shownGun() {
        int found = -1;
        for (int g = 0; g < screen().gunCount(); ++g) {
            bool gun = k().shown("Canvas/Display/Gun " + std::to_string(g));
            EXPECT_EQ(gun, k().shown("Canvas/Display/Glow " + std::to_string(g))) << g;
            if (gun) {
                EXPECT_EQ(found, -1) << "two guns shown";
                found = g;
            }
        }
        return found;
    }
    // As a player gets there: next, from the gun shown.
    void browseTo(int gun) {
        while (screen().gunNo < gun) k().click("Canvas/Next Button");
    }
    // A filled bar is measured from 0 for empty to 1 for full.
    float fill(const std::string& stat) {
        return k().get<engine::ui::Image>("Canvas/Stats/" + stat + "/Bar/Fill").fillAmount();
    }
};

// Googletest finds this operator through the namespace of its argument and uses it to name the
// controls when a comparison fails. It has to stay in the same namespace as the fixture for that.
std::ostream& operator<<(std::ostream& o, const Weapons::Shown& s) {
    return o << "buy " << s.buy << " select " << s.select << " hint " << s.unlockText << " lock " << s.locked
             << " prev " << s.previous << " next " << s.next;
}

TEST_F(Weapons, TheFirstOpeningShowsTheStartingGunReadyToSelect) {
    k().manager().gunNumber = 5;  // whatever was chosen before, the first visit shows gun 0
    open();
    EXPECT_EQ(shownGun(), 0);
    EXPECT_EQ(shown(), (Shown{false, true, false, false, false, true}));
    EXPECT_EQ(screen().gunNo, 0);
    EXPECT_EQ(k().manager().gunNumber, 0);
    // The default passed is 1, so reading 2 proves that opening the screen wrote both keys.
    EXPECT_EQ(disk.getInt("Gun0Unlocked", 1), 2);
    EXPECT_EQ(disk.getInt("WeaponStatePreserve", 1), 2);
    EXPECT_EQ(k().text("Canvas/Gun Name"), "Recon 9");
    EXPECT_TRUE(k().shown("Canvas/Banner"));
}

// Walks from gun 0 through guns 1 to 6 in one visit, so controls left over from the previous gun
// would show up. Guns 1 to 3 are earned by missions, 4 and 6 are on sale, and 5 is already owned
// and sits between the two on sale.
TEST_F(Weapons, LockedForSaleAndOwnedGunsShowTheirControls) {
    disk.setInt("WeaponStatePreserve", 2);
    disk.setInt("Gun5Unlocked", 2);
    struct Case {
        int gun;
        Shown controls;
        const char* hint;
    };
    const Case cases[] = {
        {1, {false, false, true, true, true, true}, "Unlock this gun at Level 4"},
        {2, {false, false, true, true, true, true}, "Unlock this gun at Level 8"},
        {3, {false, false, true, true, true, true}, "Unlock this gun at Level 12"},
        // For sale: no lock, though gun 3 before it showed one.
        {4, {true, false, false, false, true, true}, nullptr},
        {5, {false, true, false, false, true, true}, nullptr},
        {6, {true, false, false, false, true, true}, nullptr},
    };
    open();
    for (const Case& c : cases) {
        // Stepping comes before the checks, so the first row is gun 1, the gun after the one the
        // screen opens on.
        screen().nextButtonClicked();
        ASSERT_EQ(screen().gunNo, c.gun);
        EXPECT_EQ(shownGun(), c.gun);
        EXPECT_EQ(k().manager().gunNumber, c.gun);
        EXPECT_EQ(shown(), c.controls) << c.gun;
        if (c.hint) {
            EXPECT_EQ(k().text("Canvas/Unlock Text"), c.hint);
        }
    }
    // The loop ends on gun 6, so this is the price of gun 6.
    EXPECT_EQ(k().text("Canvas/Buy Button/Price"), "10000");
}

TEST_F(Weapons, AnEarnedGunShowsAsOwned) {
    disk.setInt("Gun2Unlocked", 2);
    disk.setInt("WeaponStatePreserve", 2);
    k().manager().gunNumber = 2;
    open();
    EXPECT_EQ(shownGun(), 2);
    EXPECT_EQ(shown(), (Shown{false, true, false, false, true, true}));
}

TEST_F(Weapons, TheStepControlsHideAtBothEnds) {
    open();
    const int last = screen().gunCount() - 1;
    // Stops the test if the screen has fewer than eight guns; another test here relies on there
    // being a gun 7.
    ASSERT_GE(last, 7);
    for (int g = 1; g <= last; ++g) {
        k().click("Canvas/Next Button");
        EXPECT_EQ(screen().gunNo, g);
        EXPECT_TRUE(k().shown("Canvas/Previous Button"));
        EXPECT_EQ(k().shown("Canvas/Next Button"), g != last) << g;
    }
    // Called directly because the hidden button cannot be clicked the way a player would.
    screen().nextButtonClicked();  // hidden at the last gun: no step past it
    EXPECT_EQ(screen().gunNo, last);
    for (int g = last - 1; g >= 0; --g) {
        k().click("Canvas/Previous Button");
        EXPECT_EQ(screen().gunNo, g);
        EXPECT_TRUE(k().shown("Canvas/Next Button"));
        EXPECT_EQ(k().shown("Canvas/Previous Button"), g != 0) << g;
    }
    screen().previousButtonClicked();
    EXPECT_EQ(screen().gunNo, 0);
    EXPECT_EQ(shownGun(), 0);
}

// The purchase compares the balance with the price inclusively. Gun 4 costs 3000, so 2999 brings
// up the dialog and changes neither the balance nor the gun's key, and 3000 buys it.
TEST_F(Weapons, ABalanceOfExactlyThePriceBuysTheGunAndOneCoinShortDoesNot) {
    open();
    const float price = screen().weaponPrices[4];
    disk.setFloat("Money", price - 1);
    browseTo(4);
    k().click("Canvas/Buy Button");
    EXPECT_TRUE(k().shown("Canvas/Not Enough Coins Dialog"));
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), price - 1);
    EXPECT_EQ(disk.getInt("Gun4Unlocked", 1), 1);
    EXPECT_EQ(shownGun(), 4);
    k().click("Canvas/Not Enough Coins Dialog/Window/OK Button");
    EXPECT_FALSE(k().shown("Canvas/Not Enough Coins Dialog"));

    // The store is changed while the screen is open and the next click succeeds, so the purchase
    // goes by the balance at the time of the click and not by one read when the screen opened.
    disk.setFloat("Money", price);
    k().click("Canvas/Buy Button");
    EXPECT_EQ(disk.getInt("Gun4Unlocked", 1), 2);
    EXPECT_EQ(shown(), (Shown{false, true, false, false, true, true}));
    // A zero balance reads as the starting 1000, which is then stored.
    EXPECT_EQ(k().text(kCoins), "1000");
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 1000);
}

TEST_F(Weapons, ABoughtGunStaysOwnedAndPaidForAcrossARestart) {
    disk.setFloat("Money", 5000);
    open();
    browseTo(4);
    k().click("Canvas/Buy Button");
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 5000 - screen().weaponPrices[4]);
    // Buying again through a call is no purchase: an owned gun is never paid twice.
    screen().buyButtonClicked();
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 5000 - screen().weaponPrices[4]);

    restart();
    // The store already holds the state 2 from the first run, so this is no first visit: gun 0
    // comes from the new run's manager, which does not remember gun 4 as the gun chosen.
    EXPECT_EQ(shownGun(), 0);  // a launch starts from gun 0
    screen().gunButtonClicked(4);
    EXPECT_EQ(shown().select, true);
    EXPECT_EQ(shown().buy, false);
    // 5000 less the price of 3000, paid once despite the second call before the restart.
    EXPECT_EQ(k().text(kCoins), "2000");
}

// The Buy button is hidden for guns 1 to 3, so the handler is called directly to show that it
// refuses them by itself and does not rely on the button being out of reach.
TEST_F(Weapons, EarnedGunsAreNeverSold) {
    disk.setFloat("Money", 100000);
    open();
    for (int g : {1, 2, 3}) {
        screen().gunButtonClicked(g);
        screen().buyButtonClicked();
        EXPECT_EQ(disk.getInt("Gun" + std::to_string(g) + "Unlocked", 1), 1) << g;
    }
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 100000);
}

// Bars show a value's share of a full value: 100 damage fills half, so full is 200, and 5 fills
// half for critical hits and fire speed, so full is 10. 300 damage would be 1.5 and is held at 1.
// Numbers are printed without padding zeros, as in 30, 2.5s and 1250.5.
TEST_F(Weapons, StatBarsFillByTheirFullValuesAndNumbersReadPlainly) {
    open();
    auto& s = screen();
    s.damage[0] = 100;
    s.criticalHits[0] = 5;
    s.fireSpeed[0] = 5;
    s.bullets[0] = 30;
    s.reloadTime[0] = 2.5f;
    s.weaponPrices[0] = 1250.5f;
    // Changing the tables alone does not redraw anything; the bars and texts follow when the stats
    // are updated for that gun.
    s.updateGunStats(0);
    EXPECT_FLOAT_EQ(fill("Damage"), 0.5f);
    EXPECT_FLOAT_EQ(fill("Critical Hits"), 0.5f);
    EXPECT_FLOAT_EQ(fill("Fire Speed"), 0.5f);
    EXPECT_EQ(k().text("Canvas/Stats/Bullets/Value"), "30");
    EXPECT_EQ(k().text("Canvas/Stats/Reload Time/Value"), "2.5s");
    EXPECT_EQ(k().text("Canvas/Buy Button/Price"), "1250.5");
    s.damage[0] = 300;  // above the full value: a full bar
    s.fireSpeed[0] = 0;
    s.updateGunStats(0);
    EXPECT_FLOAT_EQ(fill("Damage"), 1);
    EXPECT_FLOAT_EQ(fill("Fire Speed"), 0);
}

// The first opening stores the state 2, so the second visit in the same run takes its gun from the
// manager. Six steps from gun 0 reach gun 6, which is still on sale, so the choice does not depend
// on owning the gun.
TEST_F(Weapons, TheGunShownLastIsShownAgainOnTheNextVisit) {
    open();
    for (int i = 0; i < 6; ++i) k().click("Canvas/Next Button");
    k().click("Canvas/Back Button");
    EXPECT_EQ(k().manager().gunNumber, 6);  // not owned, still the current gun
    // Leaves time for the change of scene, which does not happen at the click itself.
    k().advance(1.125);
    EXPECT_EQ(k().world.sceneName(), "Level Selection");
    open();
    EXPECT_EQ(shownGun(), 6);
    EXPECT_EQ(screen().gunNo, 6);
    EXPECT_EQ(shown().previous, true);
}

TEST_F(Weapons, ATableShorterThanTheGunsIsReportedNotReadPast) {
    open();
    auto& s = screen();
    // Leaves entries 0 to 4, so gun 7 is still a gun on the screen but has neither a price nor a
    // name. Indexing the vectors with 7 would be undefined behaviour, so the screen has to check
    // the size of each table first.
    s.weaponPrices.resize(5);
    s.gunNames.resize(5);
    disk.setFloat("Money", 1e6f);
    s.gunButtonClicked(7);
    s.buyButtonClicked();
    EXPECT_EQ(disk.getInt("Gun7Unlocked", 1), 1);  // no price, no sale
    EXPECT_FLOAT_EQ(disk.getFloat("Money", 0), 1e6f);
    EXPECT_FALSE(k().errors().empty());
    s.gunButtonClicked(42);  // no such gun: nothing changes
    EXPECT_EQ(k().manager().gunNumber, 7);
}

// Gun 0 is owned from the first opening, which is why Select can be clicked at once. The loading
// screen is up right after the click, and the request for the mission's scene has been made by
// 1.125 seconds later.
TEST_F(Weapons, SelectStartsTheMission) {
    open();
    k().click("Canvas/Select Button");
    EXPECT_TRUE(k().loadingShown());
    k().advance(1.125);
    EXPECT_EQ(k().scenesAsked.back(), "Game Play");
}

}  // namespace
}  // namespace menutest
