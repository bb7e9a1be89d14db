#pragma once
// The scenes of the game and what every arriving screen does first. Each change of scene
// goes through GameManager.LoadLevel (loading panel, one second of game time, then the
// load); the arriving screen's controller hides the panel again.

#include <string>
#include <string_view>

#include "engine/component.hpp"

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

// What a screen does on arrival, for scenes whose controller is not written yet: hides
// the loading panel at its start, clears a leftover HUD canvas and reports the screen
// to analytics at the step its controller will. `screen` is the scene's name.
class SceneArrival : public engine::Script {
    ENGINE_KIND(SceneArrival)
public:
    std::string screen;

protected:
    void onCreate() override;
    void onFirstFrame() override;
};

}  // namespace game
