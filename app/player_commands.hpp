#pragma once
// Script commands that steer the player of the shooter framework:
//   player look-at PATH      turn at once to aim at the object (its first collider's centre)
//                            and keep it in the sights until another look or the player's
//                            own turning
//   player move-to PATH      walk there over the navigation mesh; runs frames until arrived
//                            (error when there is no path, or after 60 s)
//   player fire [N]          fire N shots (default 1) from the drawn gun at its fire rate,
//                            reloading as needed; runs frames until the last has left
//   player aim on|off        the scope
//   player use SECONDS       hold the use control that long, release it, run one frame
//   player teleport PATH     stand at the object's position, facing its heading
//   player inspect           emit {"type":"player", health, slot, gun, enemies: [{path,
//                            state, hitPoints, huntPlayer}] ...}
// The state event gains "player" and "enemies" (the same) while the scene has a player.

#include "app/automation.hpp"

namespace app {

void addPlayerCommands(CommandTable& table);
void addPlayerStateContributor(Automation& automation);

}  // namespace app
