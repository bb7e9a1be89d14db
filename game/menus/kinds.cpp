/*
 * Registers the menu screens' kinds, and first the UI widget kinds their fields refer to, in the
 * type registry the caller passes in.
 */
#include "game/menus/kinds.hpp"

#include "engine/reflection.hpp"
#include "engine/ui/kinds.hpp"
#include "game/menus/character_selection.hpp"
#include "game/menus/level_selection.hpp"
#include "game/menus/main_menu.hpp"
#include "game/menus/touch_layout_editor.hpp"
#include "game/menus/weapon_selection.hpp"

namespace game {

void registerMenuKinds(engine::TypeRegistry& types) {
    engine::ui::registerKinds(types);  // the widgets the controllers' fields name
    // The base goes in ahead of the screens that inherit its fields.
    types.of<MenuScreen>();
    types.of<MainMenuG>();
    types.of<CharacterSelection>();
    types.of<LevelSelection>();
    types.of<WeaponSelection>();
    types.of<TouchLayoutEditor>();
}

}  // namespace game
