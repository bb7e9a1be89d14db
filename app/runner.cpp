#include "app/runner.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/driver.hpp"
#include "app/event_stream.hpp"
#include "app/register_kinds.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "platform/console_log.hpp"
#include "platform/settings_store.hpp"

namespace app {

std::filesystem::path defaultContentDir() { return SS_CONTENT_DIR; }

std::optional<int> parseCommandLine(int argc, const char* const* argv, RunOptions& o, std::ostream& out,
                                    std::ostream& err) {
    CLI::App cli{"Silent Siege"};
    cli.name("silent-siege");
    std::string dataDir, contentDir = defaultContentDir().string(), script, events, seed;
    double seconds = 0;
    cli.add_flag("--headless", o.headless, "Run without a window (the only build for now)");
    cli.add_option("--data-dir", dataDir, "Where the settings live (default: " + platform::defaultDataDir().string() + ")");
    auto* scriptOpt = cli.add_option("--script", script, "Automation script to play");
    cli.add_option("--events", events, "Write the JSON event lines here instead of standard output");
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the game's random numbers (0 to 2^64-1)");
    cli.add_option("--step", o.step, "Fixed frame step in seconds of unscaled time (default 1/60)");
    auto* secondsOpt = cli.add_option("--seconds", seconds,
                                      "Without a script: stop after this much unscaled time unless the game "
                                      "quits first (default 10)");
    cli.add_option("--content", contentDir, "Content directory (default: " + contentDir + ")");
    secondsOpt->excludes(scriptOpt);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "silent-siege: " << e.what() << "\n" << "Run with --help for the options.\n";
        return kExitBadArguments;
    }

    if (*seedOpt) {
        // Read here: a negative seed must be refused, not wrapped around.
        auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), o.seed);
        if (seed.empty() || ec != std::errc() || end != seed.data() + seed.size()) {
            err << "silent-siege: --seed takes a whole number from 0 to 18446744073709551615, got '" << seed << "'\n";
            return kExitBadArguments;
        }
    }
    if (!(o.step > 0) || o.step > engine::Time::kMaxFrameStep) {
        err << "silent-siege: --step must be above 0 and at most " << engine::Time::kMaxFrameStep << " s\n";
        return kExitBadArguments;
    }
    if (*secondsOpt) {
        if (!(seconds >= 0)) {
            err << "silent-siege: --seconds must not be negative\n";
            return kExitBadArguments;
        }
        o.seconds = seconds;
    }
    o.dataDir = dataDir.empty() ? platform::defaultDataDir() : std::filesystem::path(dataDir);
    o.contentDir = contentDir;
    if (!script.empty()) o.script = script;
    if (!events.empty()) o.events = events;
    return std::nullopt;
}

int runHeadless(const RunOptions& o, std::ostream& eventsOut, std::ostream& err) {
    if (!o.headless)
        err << "silent-siege: the windowed build comes later; running headless (pass --headless to say so)\n";

    std::string scriptText;
    if (o.script) {
        std::ifstream in(*o.script, std::ios::binary);
        if (!in) {
            err << "silent-siege: cannot read the script " << *o.script << "\n";
            return kExitBadArguments;
        }
        std::ostringstream text;
        text << in.rdbuf();
        scriptText = text.str();
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(o.contentDir, ec)) {
        err << "silent-siege: no content directory at " << o.contentDir << "\n";
        return kExitBadArguments;
    }
    std::ofstream eventsFile;
    if (o.events) {
        eventsFile.open(*o.events, std::ios::binary | std::ios::trunc);
        if (!eventsFile) {
            err << "silent-siege: cannot write the events to " << *o.events << "\n";
            return kExitBadArguments;
        }
    }

    engine::World world(engine::WorldConfig{o.contentDir, o.seed});
    registerKinds(world.types());
    EventStream events(world, o.events ? static_cast<std::ostream&>(eventsFile) : eventsOut);
    // On standard output the log is already in the event lines; a file leaves the terminal free for it.
    if (o.events) platform::addConsoleSink(world.log());
    auto store = platform::openSqliteSettingsStore(o.dataDir, world.log());
    Driver driver(world, *store, events, standardAutomation(), o.step);
    std::unique_ptr<engine::ui::UiSystem> ui;
    try {
        ui = std::make_unique<engine::ui::UiSystem>(world);
    } catch (const engine::ui::CatalogError& e) {
        world.log().error(e.what());
        return kExitCommandFailed;
    }
    // Declared last, so the scene's destruction steps run while the store and stream exist.
    struct ClearFirst {
        engine::World& world;
        ~ClearFirst() { world.clear(); }
    } clearFirst{world};

    std::vector<std::string> scenes;
    try {
        scenes = world.buildScenes();
    } catch (const std::exception& e) {
        world.log().error(e.what());
        return kExitCommandFailed;
    }
    if (scenes.empty()) {
        world.log().error("the build lists no scenes");
        return kExitCommandFailed;
    }
    world.loadScene(scenes.front());

    int rc = o.script ? driver.runScript(scriptText) : driver.runFor(o.seconds.value_or(RunOptions::kDefaultSeconds));
    store->flush();
    return rc;
}

int runMain(int argc, const char* const* argv) {
    RunOptions options;
    if (auto rc = parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *rc;
    return runHeadless(options, std::cout, std::cerr);
}

}  // namespace app
