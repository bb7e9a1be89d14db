/*
 * Turns the command line into RunOptions and plays one session of the game with them. runMain
 * parses first, and an exit code from the parser ends the run there; otherwise runHeadless calls
 * runSession without a host, or runWindowed takes over. runSession checks the script, the paths
 * and the data directory lock before it builds the world. It then creates the store, driver, UI
 * and services in an order their destruction relies on, loads a scene and hands control to the
 * script, the host or a timed run.
 */
#include "app/runner.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>

#include <sys/stat.h>

#include "app/ad_layout.hpp"
#include "app/commands.hpp"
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

// Returns nothing when the run may go on, or the exit code when it must end: kExitOk after --help,
// kExitBadArguments after a refusal, with the reason on err. Several options land in locals first
// and reach o after their checks, so an absent one leaves the field's own default. A refusal can
// leave o partly filled.
std::optional<int> parseCommandLine(int argc, const char* const* argv, RunOptions& o, std::ostream& out,
                                    std::ostream& err) {
    CLI::App cli{"Silent Siege"};
    cli.name("silent-siege");
    std::string dataDir, contentDir = defaultContentDir().string(), script, events, seed, scene, settingsTrace,
                         collector;
    double seconds = 0;
    float renderScale = 1;
    auto* headlessOpt = cli.add_flag("--headless", o.headless, "Run without a window");
    bool windowed = false;
    auto* fullscreenOpt = cli.add_flag("--fullscreen", o.fullscreen, "Play full screen at the desktop's resolution");
    auto* windowedOpt = cli.add_flag("--windowed", windowed, "Play in a window (the default)");
    cli.add_option("--width", o.width, "Screen width in pixels, headless too (default 1280)");
    cli.add_option("--height", o.height, "Screen height in pixels, headless too (default 720)");
    std::string safeArea;
    auto* renderScaleOpt = cli.add_option("--render-scale", renderScale,
                                          "Share of the window's width and height a mission's 3D is drawn at, 0.25 "
                                          "to 1, the HUD staying sharp; menus are drawn at full size (default: 0.6 "
                                          "on a software rasteriser, 0.75 on phones, else 1)");
    cli.add_option("--safe-area", safeArea,
                   "Pixels at the left, top, right and bottom edges the UI keeps clear, as a phone's notch "
                   "or cut-out does: L,T,R,B (default 0,0,0,0)");
    // CLI11 refuses these pairs while parsing: --fullscreen with --windowed, and either of them
    // with --headless.
    fullscreenOpt->excludes(windowedOpt);
    for (auto* opt : {fullscreenOpt, windowedOpt}) opt->excludes(headlessOpt);
    auto* dataDirOpt = cli.add_option("--data-dir", dataDir,
                                      "Where the settings live (default: " + platform::defaultDataDir().string() + ")");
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
    cli.add_option(
        "--collector", collector,
        "Deliver the analytics events to this http(s) address (default: DATA_DIR/analytics.json, else none)");
    // runSession does not look at the seconds when it has a script, so the pair is refused instead
    // of one being dropped in silence.
    secondsOpt->excludes(scriptOpt);

    try {
        // CLI11 reports --help by throwing too. CallForHelp derives from ParseError, so its
        // handler must come first or asking for help would end as an error.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "silent-siege: " << e.what() << "\n"
            << "Run with --help for the options.\n";
        return kExitBadArguments;
    }

    if (*seedOpt) {
        // Read here: a negative seed must be refused, not wrapped around.
        auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), o.seed);
        // Overflow shows in ec, and the end test refuses leftovers such as the x in 12x.
        if (seed.empty() || ec != std::errc() || end != seed.data() + seed.size()) {
            err << "silent-siege: --seed takes a whole number from 0 to 18446744073709551615, got '" << seed << "'\n";
            return kExitBadArguments;
        }
    }
    // Written as a negated >= so that NaN, for which the comparison is false, is refused too.
    if (!(o.step >= Driver::kMinStep) || o.step > engine::Time::kMaxFrameStep) {
        err << "silent-siege: --step must be from " << Driver::kMinStep << " to " << engine::Time::kMaxFrameStep
            << " s\n";
        return kExitBadArguments;
    }
    if (*dataDirOpt && dataDir.empty()) {
        // An empty name would quietly mean the default folder, with the player's own progress in it.
        err << "silent-siege: --data-dir needs a folder, got an empty name\n";
        return kExitBadArguments;
    }
    if (o.width < 1 || o.width > 16384 || o.height < 1 || o.height > 16384) {
        err << "silent-siege: --width and --height must be from 1 to 16384 pixels\n";
        return kExitBadArguments;
    }
    // o.renderScale is assigned just when the option was given, so the choice of a default is left
    // to later code.
    if (*renderScaleOpt) {
        if (!(renderScale >= 0.25f && renderScale <= 1)) {
            err << "silent-siege: --render-scale must be from 0.25 to 1, got " << renderScale << "\n";
            return kExitBadArguments;
        }
        o.renderScale = renderScale;
    }
    // Each pass reads from at up to the next comma, and a bad part ends the loop: 0,44,0,34 gives
    // v = {0, 44, 0, 34}.
    if (!safeArea.empty()) {
        float v[4] = {};
        std::size_t at = 0;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            std::size_t end = safeArea.find(',', at);
            // The first three parts need a comma after them and the fourth must have none: 1,2,3
            // fails at i = 2, and 1,2,3,4,5 at i = 3.
            if ((i < 3) != (end != std::string::npos)) ok = false;
            std::string part = safeArea.substr(at, end == std::string::npos ? std::string::npos : end - at);
            auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
            ok = ok && !part.empty() && ec == std::errc() && p == part.data() + part.size() && v[i] >= 0;
            // Without a comma, end is npos and this wraps to 0, but the loop stops then anyway:
            // either i is 3 or ok is false.
            at = end + 1;
        }
        // Opposite edges must leave some of the screen: at width 1280, 640 left and 640 right are
        // refused. An infinite edge fails here too.
        if (!ok || v[0] + v[2] >= static_cast<float>(o.width) || v[1] + v[3] >= static_cast<float>(o.height)) {
            err << "silent-siege: --safe-area takes four pixel counts L,T,R,B of 0 or more that leave part of the "
                   "screen, got '"
                << safeArea << "'\n";
            return kExitBadArguments;
        }
        o.safeArea = {v[0], v[1], v[2], v[3]};
    }
    if (*secondsOpt) {
        if (!(seconds >= 0) || seconds > RunOptions::kMaxSeconds) {
            err << "silent-siege: --seconds must be from 0 to " << RunOptions::kMaxSeconds << "\n";
            return kExitBadArguments;
        }
        // Stays unset without --seconds: a headless run then uses kDefaultSeconds, while a host is
        // handed the empty value.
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

namespace {

// A script is a regular file of a bounded size: a device or a FIFO could be endless, and a
// folder reads as nothing. Returns its text without a byte-order mark, or why not.
std::optional<std::string> readScript(const std::filesystem::path& file, std::string& why) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        why = "cannot read the script " + file.string() + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "the script " + file.string() + " is not a regular file";
        return std::nullopt;
    }
    if (st.st_size > static_cast<off_t>(RunOptions::kMaxScriptBytes)) {
        why =
            "the script " + file.string() + " is larger than " + std::to_string(RunOptions::kMaxScriptBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    // One byte more than the limit is asked for. A file that fits reaches its end and sets eof;
    // one that fills the buffer, perhaps by growing since the stat, does not and is refused.
    std::string text(RunOptions::kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || !in.eof()) {
        why = in.bad() ? "cannot read the script " + file.string()
                       : "the script " + file.string() + " is larger than " +
                             std::to_string(RunOptions::kMaxScriptBytes) + " bytes";
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Editors that save UTF-8 with a byte-order mark put it before the first command.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// Whether `output` is, or would replace, one of the store's files in the data directory
// (settings.db, its -wal, -shm and -journal, the copies kept beside it).
bool isStoreFile(const std::filesystem::path& output, const std::filesystem::path& dataDir) {
    // With ec passed, file system errors do not throw; an error from equivalent counts as no
    // match.
    std::error_code ec;
    // Resolved so that relative names, .. and links compare by where they lead; weakly_canonical
    // also takes a file that does not exist yet.
    const auto out = std::filesystem::weakly_canonical(std::filesystem::absolute(output, ec), ec);
    const auto data = std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec);
    // The prefix also catches a name such as settings.db-wal before that file exists, when
    // equivalent could not match it.
    if (out.parent_path() == data && out.filename().string().starts_with("settings.db")) return true;
    // A hard link or another name for the same file.
    for (const char* part : {"settings.db", "settings.db-wal", "settings.db-shm", "settings.db-journal"})
        if (std::filesystem::equivalent(output, dataDir / part, ec) && !ec) return true;
    return false;
}

// Where a windowed run's event stream goes without --events: nowhere, but for a script's
// failing line, which the player who ran the script must still see.
class ErrorsOnly final : public std::streambuf {
public:
    explicit ErrorsOnly(std::ostream& err) : err_(err) {}

protected:
    // No put area is set, so each character comes through here. A line is judged when its newline
    // arrives; text without a closing newline is not passed on.
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        line_ += static_cast<char>(c);
        if (c == '\n') {
            // The test is on the line's first bytes, so type has to be the first key, written
            // without spaces.
            if (line_.starts_with("{\"type\":\"error\"")) err_ << line_ << std::flush;
            line_.clear();
        }
        return c;
    }

private:
    std::ostream& err_;
    std::string line_;
};

}  // namespace

int runHeadless(const RunOptions& o, std::ostream& eventsOut, std::ostream& err) {
    return runSession(o, eventsOut, err, nullptr);
}

// A null host means a headless run. Otherwise the host supplies the audio backend, attaches before
// a scene loads and plays when there is no script. The order of the locals matters: C++ destroys
// them in reverse, so an object may rely on those declared before it until its own end.
int runSession(const RunOptions& o, std::ostream& eventsOut, std::ostream& err, SessionHost* host) {
    // Everything that can be refused is refused before anything is touched.
    std::string scriptText;
    if (o.script) {
        std::string why;
        auto text = readScript(*o.script, why);
        if (!text) {
            err << "silent-siege: " << why << "\n";
            return kExitBadArguments;
        }
        scriptText = std::move(*text);
        // The script is checked against the command table before the world exists, so a line
        // refused here stops the run before its first command.
        try {
            checkScript(standardAutomation().commands, parseScript(scriptText));
        } catch (const ScriptError& e) {
            err << "silent-siege: " << o.script->string() << " line " << e.line << ": " << e.what() << "\n";
            return kExitBadArguments;
        }
    }
    if (o.dataDir.empty()) {
        err << "silent-siege: no data directory given\n";
        return kExitBadArguments;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(o.contentDir, ec)) {
        err << "silent-siege: no content directory at " << o.contentDir << "\n";
        return kExitBadArguments;
    }
    // Both outputs are checked before either is opened, because opening the events file with trunc
    // empties it.
    for (const auto& [flag, output] : {std::pair{"--events", o.events}, std::pair{"--settings-trace", o.settingsTrace}})
        if (output && isStoreFile(*output, o.dataDir)) {
            err << "silent-siege: " << flag << " " << output->string()
                << " would overwrite the saved progress in the data directory; choose another file\n";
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
    // The assignment runs just when a trace was asked for; otherwise trace stays null and the
    // store is used directly.
    if (o.settingsTrace && !(trace = SettingsTrace::open(*o.settingsTrace))) {
        err << "silent-siege: cannot write the settings trace to " << *o.settingsTrace << "\n";
        return kExitBadArguments;
    }

    engine::World world(engine::WorldConfig{o.contentDir, o.seed});
    registerKinds(world.types());
    // A player's window keeps the terminal for the log's own lines; the stream goes only where --events says.
    ErrorsOnly nowhere(err);
    std::ostream discarded(&nowhere);
    // --events comes first; without it a run with a host goes to the filter that lets error lines
    // through, and a headless run to eventsOut.
    std::ostream& eventsTo = o.events ? static_cast<std::ostream&>(eventsFile) : host ? discarded : eventsOut;
    EventStream events(world, eventsTo);
    // On standard output the log is already in the event lines; elsewhere the terminal is free for it.
    if (o.events || host) platform::addConsoleSink(world.log());
    auto store = platform::openSqliteSettingsStore(o.dataDir, world.log());
    // With a trace the driver gets this wrapper in place of the store. It is declared before
    // driver and so outlives it.
    std::optional<TracedSettingsStore> traced;
    if (trace) traced.emplace(*store, *trace);
    Driver driver(world, traced ? static_cast<platform::SettingsStore&>(*traced) : *store, events, standardAutomation(),
                  o.step);
    // A pointer lets the construction sit in the try block while the object lives on to the end of
    // the function.
    std::unique_ptr<engine::ui::UiSystem> ui;
    try {
        ui = std::make_unique<engine::ui::UiSystem>(world);
    } catch (const engine::ui::CatalogError& e) {
        world.log().error(e.what());
        return kExitCommandFailed;
    }
    // Set before a scene loads, so the UI has the chosen size and safe area from the start.
    ui->setScreenSize({static_cast<float>(o.width), static_cast<float>(o.height)});
    ui->setSafeArea(o.safeArea);
    GameServices gameServices(world, events, o.dataDir, analyticsUpload(o.dataDir, o.collector, world, *store),
                              host ? host->audioBackend(world) : nullptr);
    reserveBannerBands(world);
    // Enemies and the player's scripted walks find their way over the scene's mesh.
    engine::NavigationSystem navigation(world);
    // The mission controller and the hazards reach the shooter framework through this.
    game::FrameworkBridge::install(world);
    // Declared last, so the scene's destruction steps run while the store and stream exist.
    struct ClearFirst {
        engine::World& world;
        ~ClearFirst() { world.clear(); }
    } clearFirst{world};
    // A nonzero code from attach ends the run. detachFirst does not exist yet, so detach is not
    // called after a failed attach, but clearFirst still clears the world.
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
    // --scene replaces the choice of the first scene, yet the build must still list at least one
    // to get here.
    world.loadScene(o.scene ? *o.scene : scenes.front());

    // A script goes before the host's own play, so a windowed run with a script is driven by the
    // script.
    int rc = o.script ? driver.runScript(scriptText)
             : host   ? host->play(driver, o.seconds)
                      : driver.runFor(o.seconds.value_or(RunOptions::kDefaultSeconds));
    // Flushed before the stream is checked, so a failed event stream does not skip this step.
    store->flush();
    // Overrides rc: even a run that ended with kExitOk then reports kExitCommandFailed.
    if (auto failure = events.failure()) {
        // The run's output is lost; a run that looks fine would hide that.
        err << "silent-siege: could not write the events to "
            << (o.events ? o.events->string() : std::string("standard output")) << " (" << *failure << ")\n";
        return kExitCommandFailed;
    }
    return rc;
}

int runMain(int argc, const char* const* argv) {
    RunOptions options;
    // Tests whether a code is present, not its value, so kExitOk after --help also ends the
    // program here.
    if (auto rc = parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *rc;
    if (options.headless) return runHeadless(options, std::cout, std::cerr);
    return runWindowed(options, std::cout, std::cerr);
}

}  // namespace app
