/*
 * Enters the script kinds of the game state and ads folders in the engine's type registry, with
 * the audio system's kinds ahead of them because GameManager holds a reference to an AudioSource
 * for its music.
 */
#include "game/game_state/kinds.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/reflection.hpp"
#include "game/ads/adds.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/ads/user_consent_manager.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/player_settings.hpp"
#include "game/game_state/scene_flow.hpp"
#include "game/game_state/splash.hpp"

namespace game {

void registerGameStateKinds(engine::TypeRegistry& types) {
    engine::audio::registerKinds(types);  // the manager's music source
    types.of<GameManager>();
    types.of<PlayerSettings>();
    types.of<Splash>();
    types.of<AdsPlugin>();
    types.of<Adds>();
    types.of<UserConsentManager>();
}

}  // namespace game
