#pragma once
// For the OpenAL tests: OpenAL Soft reads its driver choice once per process, at the first
// call, so each driver gets its own test program whose main() sets the environment first.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace openal_tests {

inline const std::filesystem::path kSounds = SS_SOUNDS_DIR;

// Waits for something the mixer will do (a clip reaching its end); the limit only stops a
// broken run from hanging, it is no measure of anything.
inline bool eventually(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace openal_tests
