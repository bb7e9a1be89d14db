#pragma once
// The silent-siege command line and the headless run behind it.
//
//   silent-siege --headless --data-dir DIR [--script FILE] [--events FILE] [--seed N]
//                [--step SECONDS] [--seconds S] [--content DIR]
//
// There is no windowed build yet: without --headless a note goes to stderr and the run is
// headless anyway. Events go to --events FILE or standard output; with a file, the log is
// also mirrored to stderr. Exit codes: 0 the run finished (script done, game quit or time
// up), 1 a script line failed or the content could not start, 2 bad arguments.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace app {

struct RunOptions {
    static constexpr double kDefaultSeconds = 10;  // without a script and without --seconds

    bool headless = false;
    std::filesystem::path dataDir;
    std::filesystem::path contentDir;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> events;
    std::uint64_t seed = 0x5eed;
    double step = 1.0 / 60.0;
    std::optional<double> seconds;
};

// The content directory compiled into this build.
std::filesystem::path defaultContentDir();

// Parses argv into options. Returns an exit code when the run should not start (help: 0,
// bad arguments: 2), after writing to `out` / `err`.
std::optional<int> parseCommandLine(int argc, const char* const* argv, RunOptions& options, std::ostream& out,
                                    std::ostream& err);

// The whole run. Events go to `events` unless options.events names a file.
int runHeadless(const RunOptions& options, std::ostream& events, std::ostream& err);

// main(): parse, then run.
int runMain(int argc, const char* const* argv);

}  // namespace app
