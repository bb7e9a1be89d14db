#pragma once
// Script commands that need a rendered frame:
//   screenshot FILE   the frame drawn last, as a PNG (windowed or SDL_VIDEODRIVER=offscreen)

#include "app/commands.hpp"

namespace app {

void addWindowCommands(CommandTable& table);

}  // namespace app
