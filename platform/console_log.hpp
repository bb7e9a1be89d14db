#pragma once
// Mirrors the game's log to stderr, one line per entry with its level.

#include "engine/log.hpp"

namespace platform {

engine::Log::SinkId addConsoleSink(engine::Log& log);

}  // namespace platform
