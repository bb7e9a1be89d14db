#pragma once

#include <stdexcept>

namespace app {

// A script command that cannot do what it was asked; the message becomes the error event.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace app
