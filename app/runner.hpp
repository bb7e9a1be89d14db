#pragma once
// The silent-siege command line and the runs behind it.
//
//   silent-siege [--fullscreen | --windowed] [--width W] [--height H] --data-dir DIR ...
//   silent-siege --headless --data-dir DIR [--script FILE] [--events FILE] [--seed N]
//                [--step SECONDS] [--seconds S] [--content DIR] [--collector URL]
//
// Without --headless the game opens a window (app/window_run.hpp) and runs the same loop
// with real frame times; --script then drives the windowed game. Events go to --events
// FILE; without it, a headless run writes them to standard output and a windowed run
// nowhere. Whenever they do not go to standard output, the log's lines go to stderr. Exit
// codes: 0 the run finished (script done, game quit or time up), 1 a script line failed,
// the content could not start or the events could not be written, 2 bad arguments (the
// script is checked whole before anything is touched), 3 no window could be opened, 4 the
// data directory is in use by another running copy of the game.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/backend.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {
class World;
}

namespace app {

class Driver;

struct RunOptions {
    static constexpr double kDefaultSeconds = 10;  // without a script and without --seconds
    static constexpr double kMaxSeconds = 86400;   // --seconds: a day
    static constexpr std::size_t kMaxScriptBytes = 1 << 20;

    bool headless = false;
    std::filesystem::path dataDir;
    std::filesystem::path contentDir;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> events;
    // Each settings write, as it starts and once it has returned (app/settings_trace.hpp).
    std::optional<std::filesystem::path> settingsTrace;
    std::uint64_t seed = 0x5eed;
    double step = 1.0 / 60.0;
    std::optional<double> seconds;
    // Start in this scene instead of the build's first (for test scenes the menus never open).
    std::optional<std::string> scene;
    // Where the analytics outbox is delivered; overrides DATA_DIR/analytics.json.
    std::optional<std::string> collector;
    // The window (ignored headless).
    bool fullscreen = false;
    // The screen the UI is laid out for: the window's, or a headless run's.
    int width = 1280;
    int height = 720;
    // Pixels kept free at the left, top, right and bottom edges, as a notch or cut-out does.
    engine::ui::Insets safeArea;
    // The share of the window's size the 3D scene is drawn at; empty: the GPU's default
    // (engine/render/renderer.hpp). Windowed only.
    std::optional<float> renderScale;
};

// What a windowed run adds to a session: a window, a renderer and a real clock.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    // Once the world and driver exist, before the first scene loads: 0, or the exit code
    // of a failure already explained on `err`.
    virtual int attach(engine::World& world, Driver& driver, std::ostream& err) = 0;
    // Before the scene is destroyed.
    virtual void detach() = 0;
    // Where the session's sound goes, asked once before attach; null keeps the silent backend.
    virtual std::unique_ptr<engine::audio::AudioBackend> audioBackend(engine::World&) { return nullptr; }
    // Without a script: plays until the game or the player quits, or `seconds` have passed.
    virtual int play(Driver& driver, std::optional<double> seconds) = 0;
};

// The content directory compiled into this build.
std::filesystem::path defaultContentDir();

// Parses argv into options. Returns an exit code when the run should not start (help: 0,
// bad arguments: 2), after writing to `out` / `err`.
std::optional<int> parseCommandLine(int argc, const char* const* argv, RunOptions& options, std::ostream& out,
                                    std::ostream& err);

// The whole run. Events go to `events` unless options.events names a file.
int runHeadless(const RunOptions& options, std::ostream& events, std::ostream& err);
// The same run with a host (null: headless).
int runSession(const RunOptions& options, std::ostream& events, std::ostream& err, SessionHost* host);

// main(): parse, then run.
int runMain(int argc, const char* const* argv);

}  // namespace app
