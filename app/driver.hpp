#pragma once
// The automation driver: runs the game loop with a fixed unscaled step and plays a script
// against it, writing what happens to an EventStream.
//
// While it lives it provides, in world.services(): the settings store it was given, a
// RecordingDevice (opened addresses become "open" events; a quit ends the run). Keys the
// script holds are in world.input().

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/automation.hpp"
#include "app/event_stream.hpp"
#include "platform/device.hpp"

namespace engine {
class World;
}
namespace platform {
class SettingsStore;
}

namespace app {

// Process exit codes of a run.
enum ExitCode : int {
    kExitOk = 0,
    kExitCommandFailed = 1,
    kExitBadArguments = 2,
    kExitNoDisplay = 3,
    kExitDataDirInUse = 4,
};

// Where frame times come from when they are not the fixed step: a window's real clock.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Before each frame: the unscaled time since the last one, or nullopt when the player
    // has closed the game.
    virtual std::optional<double> nextFrame() = 0;
};

class Driver {
public:
    static constexpr double kDefaultStep = 1.0 / 60.0;
    // Below this, an hour of game time would be more frames than a run can finish.
    static constexpr double kMinStep = 1e-3;

    Driver(engine::World& world, platform::SettingsStore& store, EventStream& events,
           Automation automation = standardAutomation(), double step = kDefaultStep);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Plays a whole script. kExitOk when it ran to the end or the game quit (the lines
    // after a quit are not run); kExitCommandFailed after an "error" event for the first
    // line that is malformed, unknown or fails. Every line is checked before any runs.
    int runScript(std::string_view text);
    // Without a script: frames until the game quits or that much unscaled time has passed.
    int runFor(double seconds);

    // --- For commands ------------------------------------------------------------
    engine::World& world() { return world_; }
    platform::SettingsStore& store() { return store_; }
    EventStream& events() { return events_; }
    platform::RecordingDevice& device() { return device_; }
    const Automation& automation() const { return automation_; }
    double step() const { return step_; }

    // Frames take their time from the clock from now on (null: the fixed step again).
    void setClock(FrameClock* clock) { clock_ = clock; }
    FrameClock* clock() const { return clock_; }

    // One frame of the fixed step (or the clock's time); then a quit the game asked for
    // ends the run, and so does an event stream that can no longer be written.
    void frame();
    // Up to n frames; fewer when the game quits.
    void frames(std::int64_t n);
    // Frames that make up this much unscaled time at the fixed step (rounded up).
    std::int64_t framesFor(double seconds) const;
    // Frames until this much unscaled time has passed: framesFor(seconds) of the fixed step,
    // or as many real frames as it takes with a clock.
    void advance(double seconds);
    // The player leaves the game or comes back (a window's focus, a phone's background):
    // the world's focus steps run and a "focus" event is written, on a change only.
    void setFocused(bool focused);
    // Runs the game's quit steps (unless it already did), writes the "quit" event, ends the run.
    void quit();
    bool finished() const { return finished_; }
    // The script line being run (0 outside a script).
    int line() const { return line_; }

private:
    void emitError(int line, const std::string& message);
    bool checkQuit();

    engine::World& world_;
    platform::SettingsStore& store_;
    std::function<void(const std::string&)> previousSceneLoaded_;
    EventStream& events_;
    Automation automation_;
    double step_;
    platform::RecordingDevice device_;
    bool deviceQuit_ = false;
    bool finished_ = false;
    int line_ = 0;
    FrameClock* clock_ = nullptr;
};

}  // namespace app
