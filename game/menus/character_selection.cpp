/*
 * Prepares the screen on its first frame, then waits for the operations that describe registers by
 * name. A pick runs from the index to both control pictures, then to both models, and last to the
 * world's ChosenCharacter. The first frame picks nothing, so until the player chooses, the
 * layout's own pictures and models stand.
 */
#include "game/menus/character_selection.hpp"

#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "engine/world.hpp"
#include "fps/chosen_character.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/scene_flow.hpp"

namespace game {

ENGINE_DEFINE_KIND(CharacterSelection)

void CharacterSelection::describe(engine::TypeBuilder<CharacterSelection>& t) {
    t.inherit<MenuScreen>()
        .field("maleCharacterObj", &CharacterSelection::maleCharacterObj)
        .field("femalCharacterObj", &CharacterSelection::femalCharacterObj)
        .field("maleImage", &CharacterSelection::maleImage)
        .field("femaleImage", &CharacterSelection::femaleImage)
        .field("characterActive", &CharacterSelection::characterActive)
        .field("characterInActive", &CharacterSelection::characterInActive)
        .operation("SelectignCharacter", &CharacterSelection::SelectignCharacter)
        .operation("Back", &CharacterSelection::Back);
}

void CharacterSelection::onFirstFrame() {
    hideLoading();
    EneryBarObjHandler();
    CheckSoundOnStarting();
    showCoins();
    removeHudNavigationCanvas(world());
    analytics::screenShown(world(), analytics::kCharacterSelection);
}

namespace {

// The picture goes over the base one, which the layout keeps assigned.
void showChoice(engine::ui::Image* image, const std::string& picture) {
    if (!image) return;
    image->setOverridePicture(picture);
}

void showObject(engine::SceneObject* o, bool on) {
    // An unassigned model is skipped, so the other one still switches.
    if (o) o->setActive(on);
}

}  // namespace

void CharacterSelection::SelectignCharacter(int index) {
    const bool male = index == 1;
    // Both sides are set on every pick, so the earlier choice needs no clearing: 1 gives the male
    // control characterActive, while 0, 2 or -1 gives it characterInActive.
    showChoice(maleImage.get(), male ? characterActive : characterInActive);
    showChoice(femaleImage.get(), male ? characterInActive : characterActive);
    showObject(maleCharacterObj.get(), male);
    showObject(femalCharacterObj.get(), !male);
    // Comes after the pictures are swapped, so that the size is taken from the new picture.
    if (maleImage) maleImage->setNativeSize();
    if (femaleImage) femaleImage->setNativeSize();
    // Not saved and not the game state's: only this run's sleeves follow the choice.
    fps::ChosenCharacter::of(world()).name = male ? "ghost" : "viper";
}

void CharacterSelection::Back() { manager().LoadLevel("Main Menu"); }

}  // namespace game
