#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The menu screens' kinds: MenuScreen (the shared widgets, for controls that serve every
// screen), MainMenuG, CharacterSelection, LevelSelection, WeaponSelection.
void registerMenuKinds(engine::TypeRegistry& types);

}  // namespace game
