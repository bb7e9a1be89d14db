#pragma once
// The game's analytics events, one helper per moment. n is the 1-based mission number
// (GameManager.levelNo + 1). Names built from parts are joined with nothing between
// them: mission 1 starting is "Level1Start". Without an analytics client in the world's
// services nothing is sent.

#include <string_view>

namespace engine {
class World;
}

namespace game::analytics {

// Screen names for screenShown.
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kCharacterSelection = "CharacterSelection";
inline constexpr std::string_view kCampaignSelection = "CampaignSelection";

// Group event and bare event of the screen's name.
void screenShown(engine::World& world, std::string_view screen);

// Group "Level<n>Start", "Level" with "Start" = n, bare "Level<n>Start"; likewise Success, Fail.
void missionStarted(engine::World& world, int n);
void missionSucceeded(engine::World& world, int n);
void missionFailed(engine::World& world, int n);

// Rewards for a watched video. The health refill also joins its group.
void healthRefilled(engine::World& world, int n);  // RefillEnergyLevel
void coinsRewarded(engine::World& world, int n);   // Rewarded500Coins
void rewardDoubled(engine::World& world, int n);   // VideoForDoubleReward

// Group "GameExit<n>", "GameExit" with "GameExit" = n, bare "GameExit<n>".
void gameExited(engine::World& world, int n);

}  // namespace game::analytics
