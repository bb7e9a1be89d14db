#pragma once
// The scenes of the game. Each change of scene goes through GameManager.LoadLevel
// (loading panel, one second of game time, then the load); the arriving screen's
// controller hides the panel again and clears what a mission may have left behind.

#include <string_view>

namespace engine {
class World;
}

namespace game {

namespace scenes {
// Loaded first by the build; never by name.
inline constexpr std::string_view Splash = "Splash";
inline constexpr std::string_view MainMenu = "Main Menu";
inline constexpr std::string_view CharacterSelection = "Character Selection";
inline constexpr std::string_view LevelSelection = "Level Selection";
inline constexpr std::string_view WeaponSelection = "Weapon Selection";
inline constexpr std::string_view GamePlay = "Game Play";
inline constexpr std::string_view StartingCutScene = "Starting CutScene";
inline constexpr std::string_view EndingCutScene = "Ending CutScene";
}  // namespace scenes

inline constexpr std::string_view kHudNavigationCanvas = "HUD Navigation Canvas";

// The mission's navigation display keeps itself across scene loads; screens arriving
// after a mission destroy it. Returns whether there was one (logged at error level).
bool removeHudNavigationCanvas(engine::World& world);

}  // namespace game
