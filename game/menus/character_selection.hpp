#pragma once
// The character screen: two characters, each with a choice control. Picking one shows
// its model and highlights its control; the choice is for show only and is not kept.

#include <string>

#include "engine/handle.hpp"
#include "game/menus/menu_screen.hpp"

namespace game {

class CharacterSelection : public MenuScreen {
    ENGINE_KIND(CharacterSelection)
public:
    engine::Ref<engine::SceneObject> maleCharacterObj;
    engine::Ref<engine::SceneObject> femalCharacterObj;
    engine::Ref<engine::ui::Image> maleImage;
    engine::Ref<engine::ui::Image> femaleImage;
    // Pictures of the chosen character's control and of the other one.
    std::string characterActive;
    std::string characterInActive;

    // 1 chooses the male character, any other value the female one.
    void SelectignCharacter(int index);
    void Back();

protected:
    void onFirstFrame() override;
    bool hasBackAction() const override { return true; }
    void backAction() override { Back(); }
};

}  // namespace game
