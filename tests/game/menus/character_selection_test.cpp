// The character screen: a display choice between two operatives.

#include "engine/ui/rect_layout.hpp"
#include "game/menus/character_selection.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

// Drives the character screen through direct calls and through its buttons, then compares
// everything visible about the choice in one go. The constructor opens the scene anew for each
// test. A snapshot gathers which operative is shown, both card pictures and both card sizes, so a
// test can name a complete expected state. Leaving and reopening the scene, together with a copy
// of the store, shows that a choice lasts no longer than the screen.
struct Characters : ::testing::Test {
    MenuKit k;
    Characters() { k.open("Character Selection"); }
    game::CharacterSelection& screen() { return k.get<game::CharacterSelection>("Screen"); }

    struct State {
        bool male, female;
        std::string maleShows, femaleShows;
        engine::ui::Vec2 maleSize, femaleSize;
        // Compares all six members, sizes included, with no tolerance.
        bool operator==(const State&) const = default;
    };
    State state() {
        auto& m = k.get<engine::ui::Image>("Canvas/Male Choice");
        auto& f = k.get<engine::ui::Image>("Canvas/Female Choice");
        return {k.shown("Canvas/Male Character"),
                k.shown("Canvas/Female Character"),
                m.shownPicture(),
                f.shownPicture(),
                k.get<engine::ui::RectLayout>("Canvas/Male Choice").sizeDelta,
                k.get<engine::ui::RectLayout>("Canvas/Female Choice").sizeDelta};
    }
};

// Natural sizes of the two choice pictures in the catalog.
const engine::ui::Vec2 kActive{220, 264};
// Both sizes have a height of 1.2 times the width, so a card changes scale but not shape when the
// choice moves.
const engine::ui::Vec2 kInactive{180, 216};

TEST_F(Characters, OneChoosesTheMaleOperativeAndAnyOtherValueTheFemale) {
    const Characters::State male{true, false, "characterCardActive", "characterCardInactive", kActive, kInactive};
    const Characters::State female{false, true, "characterCardInactive", "characterCardActive", kInactive, kActive};
    struct Case {
        int index;
        const Characters::State* expected;
    };
    // The repeated 1 shows that choosing again changes nothing, and 2, -1 and 7 show that
    // unexpected numbers fall to the female side instead of being refused.
    const Case cases[] = {{1, &male}, {1, &male}, {0, &female}, {2, &female}, {1, &male}, {-1, &female}, {7, &female}};
    for (const Case& c : cases) {
        screen().SelectignCharacter(c.index);
        EXPECT_TRUE(state() == *c.expected) << c.index;
    }
    // The choice lies over the layout's own picture, which stays assigned.
    EXPECT_EQ(k.get<engine::ui::Image>("Canvas/Male Choice").picture(), "characterCard");
}

// Each card carries its character's rendered picture inside it, chosen or not.
TEST_F(Characters, EachCardShowsItsCharactersPicture) {
    for (int index : {1, 0}) {
        screen().SelectignCharacter(index);
        for (auto [card, picture] :
             {std::pair{"Canvas/Male Choice", "operativeMale"}, std::pair{"Canvas/Female Choice", "operativeFemale"}}) {
            const std::string portrait = std::string(card) + "/Portrait";
            SCOPED_TRACE(portrait + " after choosing " + std::to_string(index));
            EXPECT_TRUE(k.shown(portrait));
            EXPECT_EQ(k.get<engine::ui::Image>(portrait).shownPicture(), picture);
            const auto& l = k.get<engine::ui::RectLayout>(portrait);
            // Anchored inside the card's corners, so it grows and shrinks with the card.
            EXPECT_GE(std::min(l.anchorMin.x, l.anchorMin.y), 0.0f);
            EXPECT_LE(std::max(l.anchorMax.x, l.anchorMax.y), 1.0f);
            EXPECT_LT(l.anchorMin.x, l.anchorMax.x);
            EXPECT_LT(l.anchorMin.y, l.anchorMax.y);
            // With no extra size the portrait fills exactly the area between its anchors; a fixed
            // amount here would not scale with the card.
            EXPECT_EQ(l.sizeDelta, (engine::ui::Vec2{0, 0}));
        }
    }
}

TEST_F(Characters, TheControlsChooseAndTheChoiceIsNotKept) {
    // Taken before any choice: the male operative is shown, but his card still has the layout's
    // plain picture and not the active one.
    const State before = state();
    const auto stored = k.store.all();
    k.click("Canvas/Female Choice");
    EXPECT_TRUE(state().female);
    // Comparing the entire store catches a write under whatever key.
    EXPECT_EQ(k.store.all(), stored);
    k.click("Canvas/Back Button");
    // Gives the scene change time to finish before the name is read.
    k.advance(1.125);
    ASSERT_EQ(k.world.sceneName(), "Main Menu");
    k.open("Character Selection");
    EXPECT_TRUE(state() == before);
    EXPECT_TRUE(before.male);
    EXPECT_EQ(before.maleShows, "characterCard");
}

TEST_F(Characters, TheForwardControlLeadsToTheMissionMap) {
    k.click("Canvas/Continue Button");
    k.advance(1.125);
    EXPECT_EQ(k.world.sceneName(), "Level Selection");
}

}  // namespace
}  // namespace menutest
