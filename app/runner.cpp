#include "app/runner.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/driver.hpp"
#include "app/event_stream.hpp"
#include "app/game_services.hpp"
#include "game/mission/framework_bridge.hpp"
#include "app/register_kinds.hpp"
#include "app/settings_trace.hpp"
#include "app/window_run.hpp"
#include "engine/nav/navigation_system.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "platform/console_log.hpp"
#include "platform/data_dir_lock.hpp"
#include "platform/settings_store.hpp"

namespace app {

std::filesystem::path defaultContentDir() { return SS_CONTENT_DIR; }

std::optional<int> parseCommandLine(int argc, const char* const* argv, RunOptions& o, std::ostream& out,
                                    std::ostream& err) {
    CLI::App cli{"Silent Siege"};
    cli.name("silent-siege");
    std::string dataDir, contentDir = defaultContentDir().string(), script, events, seed, scene, settingsTrace, collector;
    double seconds = 0;
    auto* headlessOpt = cli.add_flag("--headless", o.headless, "Run without a window");
    bool windowed = false;
    auto* fullscreenOpt = cli.add_flag("--fullscreen", o.fullscreen, "Play full screen at the desktop's resolution");
    auto* windowedOpt = cli.add_flag("--windowed", windowed, "Play in a window (the default)");
    auto* widthOpt = cli.add_option("--width", o.width, "Window width in pixels (default 1280)");
    auto* heightOpt = cli.add_option("--height", o.height, "Window height in pixels (default 720)");
    fullscreenOpt->excludes(windowedOpt);
    for (auto* opt : {fullscreenOpt, windowedOpt, widthOpt, heightOpt}) opt->excludes(headlessOpt);
    cli.add_option("--data-dir", dataDir, "Where the settings live (default: " + platform::defaultDataDir().string() + ")");
    auto* scriptOpt = cli.add_option("--script", script, "Automation script to play");
    cli.add_option("--events", events, "Write the JSON event lines here instead of standard output");
    cli.add_option("--settings-trace", settingsTrace,
                   "Write a JSON line here as each settings write starts and once it has returned (crash tests)");
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the game's random numbers (0 to 2^64-1)");
    cli.add_option("--step", o.step, "Fixed frame step in seconds of unscaled time (default 1/60)");
    auto* secondsOpt = cli.add_option("--seconds", seconds,
                                      "Without a script: stop after this much unscaled time unless the game "
                                      "quits first (default 10)");
    cli.add_option("--content", contentDir, "Content directory (default: " + contentDir + ")");
    cli.add_option("--scene", scene, "Start in this scene instead of the build's first");
    cli.add_option("--collector", collector,
                   "Deliver the analytics events to this http(s) address (default: DATA_DIR/analytics.json, else none)");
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
    if (o.width < 1 || o.width > 16384 || o.height < 1 || o.height > 16384) {
        err << "silent-siege: --width and --height must be from 1 to 16384 pixels\n";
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
    if (!settingsTrace.empty()) o.settingsTrace = settingsTrace;
    if (!scene.empty()) o.scene = scene;
    if (!collector.empty()) o.collector = collector;
    return std::nullopt;
}

int runHeadless(const RunOptions& o, std::ostream& eventsOut, std::ostream& err) {
    return runSession(o, eventsOut, err, nullptr);
}

int runSession(const RunOptions& o, std::ostream& eventsOut, std::ostream& err, SessionHost* host) {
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
    // Before anything in the data directory is touched, the events file included: a second
    // copy must not clobber the first one's output either.
    platform::DataDirLock dataDirLock(o.dataDir);
    if (dataDirLock.state() == platform::DataDirLock::State::InUse) {
        err << "silent-siege: the data directory " << o.dataDir.string()
            << " is in use by another running copy of the game; close that one first\n";
        return kExitDataDirInUse;
    }
    std::ofstream eventsFile;
    if (o.events) {
        eventsFile.open(*o.events, std::ios::binary | std::ios::trunc);
        if (!eventsFile) {
            err << "silent-siege: cannot write the events to " << *o.events << "\n";
            return kExitBadArguments;
        }
    }

    std::unique_ptr<SettingsTrace> trace;
    if (o.settingsTrace && !(trace = SettingsTrace::open(*o.settingsTrace))) {
        err << "silent-siege: cannot write the settings trace to " << *o.settingsTrace << "\n";
        return kExitBadArguments;
    }

    engine::World world(engine::WorldConfig{o.contentDir, o.seed});
    registerKinds(world.types());
    EventStream events(world, o.events ? static_cast<std::ostream&>(eventsFile) : eventsOut);
    // On standard output the log is already in the event lines; a file leaves the terminal free for it.
    if (o.events) platform::addConsoleSink(world.log());
    auto store = platform::openSqliteSettingsStore(o.dataDir, world.log());
    std::optional<TracedSettingsStore> traced;
    if (trace) traced.emplace(*store, *trace);
    Driver driver(world, traced ? static_cast<platform::SettingsStore&>(*traced) : *store, events, standardAutomation(),
                  o.step);
    std::unique_ptr<engine::ui::UiSystem> ui;
    try {
        ui = std::make_unique<engine::ui::UiSystem>(world);
    } catch (const engine::ui::CatalogError& e) {
        world.log().error(e.what());
        return kExitCommandFailed;
    }
    GameServices gameServices(world, events, o.dataDir, analyticsUpload(o.dataDir, o.collector, world, *store),
                              host ? host->audioBackend(world) : nullptr);
    // Enemies and the player's scripted walks find their way over the scene's mesh.
    engine::NavigationSystem navigation(world);
    // The mission controller and the hazards reach the shooter framework through this.
    game::FrameworkBridge::install(world);
    // Declared last, so the scene's destruction steps run while the store and stream exist.
    struct ClearFirst {
        engine::World& world;
        ~ClearFirst() { world.clear(); }
    } clearFirst{world};
    if (host)
        if (int rc = host->attach(world, driver, err)) return rc;
    // Declared after clearFirst: the window and renderer go before the scene does.
    struct DetachFirst {
        SessionHost* host;
        ~DetachFirst() {
            if (host) host->detach();
        }
    } detachFirst{host};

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
    world.loadScene(o.scene ? *o.scene : scenes.front());

    int rc = o.script ? driver.runScript(scriptText)
             : host   ? host->play(driver, o.seconds)
                      : driver.runFor(o.seconds.value_or(RunOptions::kDefaultSeconds));
    store->flush();
    return rc;
}

int runMain(int argc, const char* const* argv) {
    RunOptions options;
    if (auto rc = parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *rc;
    if (options.headless) return runHeadless(options, std::cout, std::cerr);
    return runWindowed(options, std::cout, std::cerr);
}

}  // namespace app
