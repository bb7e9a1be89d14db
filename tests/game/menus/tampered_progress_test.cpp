// Saved progress a player could have edited by hand, through the shipped screens: every
// screen shows a sound reading, nothing reads past its buttons or guns, and no write
// stores a value the game's rules forbid.

#include <cmath>
#include <limits>

#include "engine/ui/rect_layout.hpp"
#include "game/menus/weapon_selection.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
const std::string kCoins = "Canvas/Top Bar/Coins/Coins Text";

// Missions count from 0 but the buttons are named from 1, so mission 0 is "Level 1" and mission 19
// is "Level 20".
std::string levelPath(int mission) { return "Canvas/Map/Level Strip/Level " + std::to_string(mission + 1); }

// The stored balance as text, NaN included (it equals nothing, itself neither).
std::string storedMoney(MenuKit& k) {
    // lookup tells a missing key from a stored zero, which a read with a default could not.
    auto v = k.store.lookup("Money");
    return v ? std::to_string(v->asFloat()) : "absent";
}

// The collect button adds its 500 to the balance as the screens read it, not to the raw stored
// value: -50 reads as 0 and becomes 500, not 450. Both infinities read as 0 like NaN, while a huge
// finite balance stays as it is. Near 1e30 neighbouring floats lie much further apart than 500, so
// adding 500 leaves the number and its text unchanged.
TEST(TamperedProgress, EveryScreenShowsABalanceBelowZeroOrNotANumberAsNoCoins) {
    struct Case {
        float stored;
        const char* shown;
        const char* afterCollect;  // the main menu's collect button: 500 more
    };
    const Case cases[] = {
        {-50, "0", "500"},
        {kNaN, "0", "500"},
        {kInf, "0", "500"},
        {-kInf, "0", "500"},
        {1e30f, "1E+30", "1E+30"},
        {250, "250", "750"},
        {std::numeric_limits<float>::max(), "3.402823E+38", "3.402823E+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MenuKit k;
        // Without a stored count the level map would treat this as its first visit and log "New
        // level unlocked 1" as an error, which would fail the empty error check at the end of the
        // case.
        k.store.setInt("UnlockedLevel", 1);  // the map seen before
        k.store.setFloat("Money", c.stored);
        // Taken back out of the store once, so the check after the four screens compares text with
        // text and works for the NaN row too.
        const std::string stored = storedMoney(k);
        for (const char* scene : {"Main Menu", "Level Selection", "Weapon Selection", "Character Selection"}) {
            k.open(scene);
            EXPECT_EQ(k.text(kCoins), c.shown) << scene;
        }
        EXPECT_EQ(storedMoney(k), stored);  // read, never written back
        k.open("Main Menu");
        // The dialog is switched on directly, since the test needs only its button and not
        // whatever normally brings it up.
        k.at("Canvas/Congrats Dialog").setActive(true);
        k.click("Canvas/Congrats Dialog/Window/Collect Button");
        EXPECT_EQ(k.text(kCoins), c.afterCollect);
        EXPECT_TRUE(k.errors().empty()) << k.errors().front();
    }
}

// Balances that read as no coins, infinity among them, must end in the refusal dialog with the
// gun's key and the stored balance as they were. The 1e30 row is the one sale: the key turns to 2,
// yet the balance text stays the same because the price is lost in float rounding.
TEST(TamperedProgress, AGunIsBoughtOnlyWithCoinsThereAreAndTheBalanceNeverGoesBelowZero) {
    struct Case {
        float stored;
        bool bought;
    };
    for (const Case& c : {Case{-50, false}, Case{kNaN, false}, Case{kInf, false}, Case{1e30f, true}}) {
        SCOPED_TRACE(c.stored);
        MenuKit k;
        k.store.setFloat("Money", c.stored);
        // A state of 2 makes the screen keep the gun chosen in the manager. With another value it
        // would count as a first visit and go to gun 0, and the Buy button would not be gun 4's.
        k.store.setInt("WeaponStatePreserve", 2);
        k.manager().gunNumber = 4;
        k.open("Weapon Selection");
        const std::string stored = storedMoney(k);
        k.click("Canvas/Buy Button");
        EXPECT_EQ(k.shown("Canvas/Not Enough Coins Dialog"), !c.bought);
        EXPECT_EQ(k.store.getInt("Gun4Unlocked", 1), c.bought ? 2 : 1);
        EXPECT_EQ(storedMoney(k), stored);  // 1e30 less a price is still 1e30
        EXPECT_TRUE(k.errors().empty()) << k.errors().front();
    }
}

// The stored count and the number of buttons opened are separate matters. A count of 25 opens all
// 20 missions and stays 25 in the store, while -3 is rewritten as 1 and opens the first mission
// alone.
TEST(TamperedProgress, TheLevelMapOpensWhatTheUnlockedCountAllowsAndRepairsOnlyACountBelowOne) {
    struct Case {
        std::int32_t stored;
        int open;  // interactable mission buttons
        std::int32_t after;
        bool farEnd;  // the strip scrolled to its far end
    };
    const Case cases[] = {
        {-3, 1, 1, false},
        {std::numeric_limits<std::int32_t>::min(), 1, 1, false},
        {25, 20, 25, true},
        {kIntMax, 20, kIntMax, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MenuKit k;
        k.store.setInt("UnlockedLevel", c.stored);
        k.open("Level Selection");
        int open = 0;
        // Each true adds one. The loop covers the strip's 20 missions, so a count above 20 can
        // open no more than 20 here.
        for (int i = 0; i < 20; ++i) open += k.interactable(levelPath(i));
        EXPECT_EQ(open, c.open);
        EXPECT_TRUE(k.interactable(levelPath(0)));
        EXPECT_EQ(k.store.getInt("UnlockedLevel", 0), c.after);
        // The strip moves left, to a negative x, to bring later missions into view; a strip still
        // at its start has an x of zero or more.
        const float x = k.get<engine::ui::RectLayout>("Canvas/Map/Level Strip").anchoredPosition.x;
        EXPECT_EQ(x < 0, c.farEnd) << x;
        // A count raised from below one is the first visit's: one unlock line, no other error.
        std::vector<std::string> said;
        if (c.stored < 1) said.push_back("New level unlocked 1");
        EXPECT_EQ(k.errors(), said);
    }
}

// NaN and ratings below 0 earn no stars, and ratings above 100 earn the full three, infinity
// included. Both missions get the same rating, so the clamp is seen to work for more than the
// first button.
TEST(TamperedProgress, StarsClampARatingOutsideZeroToAHundred) {
    struct Case {
        float rating;
        int stars;
    };
    for (const Case& c : {Case{kNaN, 0}, Case{-5, 0}, Case{-kInf, 0}, Case{250, 3}, Case{kInf, 3}, Case{1e30f, 3}}) {
        SCOPED_TRACE(c.rating);
        MenuKit k;
        // A count of 2 opens both missions rated below and keeps the first-visit line out of the
        // error list.
        k.store.setInt("UnlockedLevel", 2);
        k.store.setFloat("Level Rating0", c.rating);
        k.store.setFloat("Level Rating1", c.rating);
        k.open("Level Selection");
        for (int mission : {0, 1}) {
            int stars = 0;
            // A level button's first three children are its star images, and a lit star is told by
            // its picture's name.
            for (int slot = 0; slot < 3; ++slot)
                stars += k.at(levelPath(mission)).child(slot)->get<engine::ui::Image>()->picture() == "starShiny";
            EXPECT_EQ(stars, c.stars) << mission;
        }
        EXPECT_TRUE(k.errors().empty()) << k.errors().front();
    }
}

// Gun 1 stands for the guns earned by missions, which show a hint while not owned, and gun 4 for
// those on sale, which show the Buy button. Values on both sides of 2 are tried, so a test such as
// "at least 2" on the key would fail with 3 and kIntMax.
TEST(TamperedProgress, OnlyTheValueTwoOwnsAGun) {
    struct Case {
        int gun;
        std::int32_t stored;
        bool select, buy, hint;
    };
    const Case cases[] = {
        {1, 3, false, false, true},       {1, 0, false, false, true}, {1, -1, false, false, true},
        {1, kIntMax, false, false, true}, {1, 2, true, false, false}, {4, 3, false, true, false},
        {4, -2, false, true, false},      {4, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gun " + std::to_string(c.gun) + " key " + std::to_string(c.stored));
        MenuKit k;
        k.store.setInt("Gun" + std::to_string(c.gun) + "Unlocked", c.stored);
        k.store.setInt("WeaponStatePreserve", 2);
        k.manager().gunNumber = c.gun;
        k.open("Weapon Selection");
        EXPECT_EQ(k.shown("Canvas/Select Button"), c.select);
        EXPECT_EQ(k.shown("Canvas/Buy Button"), c.buy);
        EXPECT_EQ(k.shown("Canvas/Unlock Text"), c.hint);
        // An odd value is left in the store, not repaired. No row stores 1, so the default of 1
        // cannot pass for a kept value.
        EXPECT_EQ(k.store.getInt("Gun" + std::to_string(c.gun) + "Unlocked", 1), c.stored);
    }
}

// The manager asks for gun 5, but any state tried here other than 2 drops that choice, shows gun 0
// and stores 2, so the next opening is an ordinary one.
TEST(TamperedProgress, AWeaponScreenStateOtherThanTwoIsAFirstVisit) {
    for (std::int32_t stored : {3, 0, -1, kIntMax}) {
        SCOPED_TRACE(stored);
        MenuKit k;
        k.store.setInt("WeaponStatePreserve", stored);
        k.manager().gunNumber = 5;
        k.open("Weapon Selection");
        EXPECT_EQ(k.get<game::WeaponSelection>("Screen").gunNo, 0);
        EXPECT_EQ(k.store.getInt("WeaponStatePreserve", 1), 2);
    }
}

}  // namespace
}  // namespace menutest
