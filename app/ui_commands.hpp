#pragma once
// Script commands about the screen's layout:
//   rect PATH   the object's rectangle on screen in pixels, whether it shows and whether
//               something drawn over it covers its centre

#include "app/commands.hpp"

namespace app {

void addUiCommands(CommandTable& table);

}  // namespace app
