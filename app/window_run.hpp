#pragma once
// The windowed run: the same session as the headless one (app/runner.hpp), with a window,
// the renderer and the real clock. With no display it explains how to run headless or
// offscreen and returns kExitNoDisplay.
//
// In the window: F12 saves a screenshot under DATA_DIR/screenshots/; closing the window
// quits as the platform would.

#include <iosfwd>

#include "app/runner.hpp"

namespace app {

int runWindowed(const RunOptions& options, std::ostream& events, std::ostream& err);

}  // namespace app
