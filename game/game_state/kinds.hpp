#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The kinds of the game state and ads folders: GameManager, Splash, AdsPlugin, Adds,
// UserConsentManager.
void registerGameStateKinds(engine::TypeRegistry& types);

}  // namespace game
