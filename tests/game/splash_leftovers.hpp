#pragma once
// What every game test world starts from: the services the game reaches, and what the
// splash leaves behind (the kept game-state object with its overlay canvas).

#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"

namespace gametest {

void provideGameServices(engine::World& world, platform::SettingsStore& store, platform::AnalyticsClient& analytics,
                         platform::Device& device, platform::AdNetwork& ads);

// The game-state object built in code, with its overlay canvas: loading panel (child 0),
// input block panel (child 1).
game::GameManager& makeGameManager(engine::World& world, bool loadingShown = false);

}  // namespace gametest
