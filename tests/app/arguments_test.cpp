// The shipped executable given arguments and files that would lose progress, never end or
// lose output: each is refused before anything is touched, or fails loudly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;
using platform::testing::ChildOptions;
using platform::testing::ChildProcess;
using platform::testing::EnvOverride;
using platform::testing::readFile;
using platform::testing::TempDir;
using platform::testing::writeFile;

struct GameRun {
    int exitCode;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Reads standard output to its end before waiting, so a game that prints a lot cannot block on a
// full pipe while the test waits for its exit. Runs in one directory share the name game.err,
// which is why snapshot leaves it out.
GameRun runGame(const TempDir& dir, std::vector<std::string> args, const ChildOptions& options = {}) {
    args.insert(args.begin(), SS_GAME);
    const auto errFile = dir / "game.err";
    ChildProcess game(args, errFile, options);
    std::string out;
    while (auto line = game.readLine()) out += *line + "\n";
    game.wait();
    return {game.status(), out, readFile(errFile)};
}

// Every file under a directory with its bytes (folders and FIFOs by their kind), but the
// standard error of the runs.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // Errors go to ec instead of being thrown, and an error ends the walk: a missing directory
    // gives an empty map.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto rel = std::filesystem::relative(it->path(), dir).string();
        // Reading a FIFO with no writer would hang the test, so contents are read from regular
        // files alone.
        if (rel != "game.err") files[rel] = it->is_regular_file(ec) ? readFile(it->path()) : "(not a file)";
    }
    return files;
}

// The names whose bytes differ, appeared or went.
std::string changed(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    // The first pass finds names that went or whose bytes differ, the second names that are new,
    // so no name is listed twice. From {x:1, y:2} to {x:1, y:3, z:4} the result is " y z"; an
    // empty string means nothing changed.
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names += " " + name;
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names += " " + name;
    return names;
}

// Counts newlines, so a last line without one is not counted: "a\nb" gives 1. An expected count of
// 1 thus also requires the message to end its line.
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A real run first leaves a store with progress in it. Each case must then exit with 2, print one
// line on standard error and nothing on standard output, and leave the directory's files as they
// were.
TEST(RefusedArguments, ExitWithTwoAndTouchNothing) {
    TempDir dir;
    const auto data = dir / "data";
    // A player's data directory, as a run leaves it.
    writeFile(dir / "setup.script", "until-scene \"Main Menu\" 10\nsetting Money float 4321\n");
    ASSERT_EQ(runGame(dir, {"--headless", "--data-dir", data.string(), "--script", (dir / "setup.script").string(),
                            "--events", (dir / "setup.jsonl").string()})
                  .exitCode,
              0);
    // A second name for the same file: comparing the text of the paths would not notice that it
    // leads to the store.
    std::filesystem::create_symlink(data / "settings.db", dir / "link-to-store");
    std::filesystem::create_directories(dir / "a folder");
    // Nobody writes to this FIFO, so opening it for reading in the usual way would block; the game
    // has to look at the kind of file before it reads.
    ASSERT_EQ(mkfifo((dir / "fifo.script").c_str(), 0644), 0);
    writeFile(dir / "ok.script", "frames 1\n");
    // Runs while the table of cases is being built, so these scripts exist before the first
    // snapshot and do not show up as changes.
    auto scriptWith = [&](const std::string& name, const std::string& text) {
        writeFile(dir / name, text);
        return (dir / name).string();
    };

    struct Case {
        const char* what;
        std::vector<std::string> args;  // after --headless --data-dir DATA unless they name --data-dir
        // Part of the expected line on standard error, not the whole of it.
        const char* message;
    };
    const std::string store = (data / "settings.db").string();
    const std::vector<Case> cases = {
        {"events over the store",
         {"--events", store, "--script", (dir / "ok.script").string()},
         "would overwrite the saved progress"},
        {"trace over the store",
         {"--settings-trace", store, "--script", (dir / "ok.script").string()},
         "would overwrite"},
        {"events over the store's log", {"--events", store + "-wal", "--seconds", "0.1"}, "would overwrite"},
        {"events through a link to the store",
         {"--events", (dir / "link-to-store").string(), "--seconds", "0.1"},
         "would overwrite"},
        {"events over a relative name of the store",
         {"--events", (data / ".." / "data" / "settings.db").string(), "--seconds", "0.1"},
         "would overwrite"},
        {"a device as the script", {"--script", "/dev/zero"}, "is not a regular file"},
        {"a folder as the script", {"--script", (dir / "a folder").string()}, "is not a regular file"},
        {"a FIFO as the script", {"--script", (dir / "fifo.script").string()}, "is not a regular file"},
        {"a script too large", {"--script", scriptWith("big.script", std::string(2 << 20, '#'))}, "larger than"},
        {"an endless advance",
         {"--script", scriptWith("advance.script", "frames 1\nadvance 1e308\n")},
         "line 2: SECONDS must be at most"},
        {"an endless wait for a scene",
         {"--script", scriptWith("until.script", "until-scene X 1e308\n")},
         "line 1: the timeout must be at most"},
        {"too many frames", {"--script", scriptWith("frames.script", "frames 1e15\n")}, "line 1: N must be at most"},
        {"too many shots", {"--script", scriptWith("fire.script", "player fire 1e12\n")}, "line 1: N must be at most"},
        {"an endless use",
         {"--script", scriptWith("use.script", "player use 1e308\n")},
         "line 1: SECONDS must be at most"},
        {"an unknown command", {"--script", scriptWith("unknown.script", "fly away\n")}, "line 1: unknown command"},
        {"a vanishing step", {"--step", "1e-300", "--seconds", "1"}, "--step must be from"},
        {"endless seconds", {"--seconds", "1e308"}, "--seconds must be from"},
    };
    // Taken once, after the setup run and the scripts, and compared after each case. A file
    // touched by one case therefore makes the later ones fail as well; the first failure is the
    // one to look at.
    const auto before = snapshot(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--headless", "--data-dir", data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const GameRun run = runGame(dir, args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(changed(before, snapshot(dir.path())), "") << "something was touched";
    }

    // An empty data directory is refused, not read as the default one in the home folder.
    {
        // Moves the default data location to a folder that does not exist yet, so a fall back to
        // the default would show up as that folder being created.
        EnvOverride xdg("XDG_DATA_HOME", (dir / "home data").string());
        const GameRun run = runGame(dir, {"--headless", "--data-dir", "", "--seconds", "0.1"});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("--data-dir needs a folder"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "home data"));
    }
}

TEST(ScriptFiles, AByteOrderMarkIsSkipped) {
    TempDir dir;
    // The literal is split after the mark because the 'f' of "frames" is a hex digit and would be
    // read as part of the \xBF escape. The lines end in \r\n, so the script also shows that a
    // carriage return does not spoil a command or its last word.
    writeFile(dir / "bom.script",
              "\xEF\xBB\xBF"
              "frames 2\r\nexpect-setting \"never written\" absent\r\n");
    const GameRun run = runGame(dir, {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                      (dir / "bom.script").string(), "--events", (dir / "events.jsonl").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err << readFile(dir / "events.jsonl");
    EXPECT_EQ(readFile(dir / "events.jsonl").find("\"error\""), std::string::npos) << readFile(dir / "events.jsonl");
}

// Linux's /dev/full opens normally and fails writes with "No space left on device", so the error
// appears during the run and not when the arguments are checked. That is why 1 is expected here
// and not the 2 of a refusal.
TEST(EventOutput, AFailedWriteFailsTheRunWithOneMessage) {
    TempDir dir;
    for (const char* script : {"frames 3\n", "advance 2\nstate\n"}) {
        SCOPED_TRACE(script);
        writeFile(dir / "run.script", script);
        const GameRun run = runGame(dir, {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                          (dir / "run.script").string(), "--events", "/dev/full"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        int said = 0;
        // Stepping at past each match keeps find from returning the same one again. With one
        // prefix at 0, at becomes 1, the next search finds nothing and said stays 1.
        for (std::size_t at = 0; (at = run.err.find("silent-siege: ", at)) != std::string::npos; ++at) ++said;
        EXPECT_EQ(said, 1) << run.err;
        EXPECT_NE(run.err.find("could not write the events to /dev/full (No space left on device)"), std::string::npos)
            << run.err;
    }
}

// The player's terminal: a windowed run without --events shows the log's own lines, never the
// event stream; with --events the stream goes to the file.
TEST(PlayerTerminal, AWindowedRunPrintsLogLinesOnlyAndTheStreamGoesWhereEventsSays) {
    TempDir dir;
    // SDL's offscreen driver and OpenAL Soft's null output let a windowed run work on a machine
    // with no display or sound card.
    EnvOverride video("SDL_VIDEODRIVER", "offscreen");
    EnvOverride audio("ALSOFT_DRIVERS", "null");
    const GameRun plain = runGame(dir, {"--windowed", "--width", "320", "--height", "180", "--data-dir",
                                        (dir / "data").string(), "--seconds", "1.5"});
    // Exit code 3 is taken as having no usable display, which says nothing about the output, so
    // the test is skipped instead of failed.
    if (plain.exitCode == 3) GTEST_SKIP() << "no offscreen display here: " << plain.err;
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "") << "the event stream went to the terminal";
    EXPECT_EQ(plain.err.find("{\"type\""), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("[info]"), std::string::npos) << "the log's lines reach the player: " << plain.err;
    // The search for {"type" above would miss an event whose first key is another one, so this
    // walks the lines and looks at the first character of each. For "ab\n{c\n" it checks positions
    // 0 and 3 and fails at 3.
    for (std::size_t at = 0, end; (end = plain.err.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_NE(plain.err[at], '{') << plain.err.substr(at, end - at);

    // A script's failing line still reaches the player.
    writeFile(dir / "failing.script", "frames 2\nexpect-scene Nowhere\n");
    const GameRun failing = runGame(dir, {"--windowed", "--width", "320", "--height", "180", "--data-dir",
                                          (dir / "data").string(), "--script", (dir / "failing.script").string()});
    EXPECT_EQ(failing.exitCode, 1) << failing.err;
    EXPECT_EQ(failing.out, "");
    // The failure is expected as a JSON event on standard error, although the plain run above must
    // show no event there. A filter that dropped the whole stream would hide the reason for the
    // exit code.
    EXPECT_NE(failing.err.find("{\"type\":\"error\""), std::string::npos) << failing.err;
    EXPECT_NE(failing.err.find("expected scene 'Nowhere'"), std::string::npos) << failing.err;

    const GameRun toFile =
        runGame(dir, {"--windowed", "--width", "320", "--height", "180", "--data-dir", (dir / "data").string(),
                      "--seconds", "1.5", "--events", (dir / "events.jsonl").string()});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    const std::string events = readFile(dir / "events.jsonl");
    EXPECT_NE(events.find("{\"type\":\"scene\""), std::string::npos) << events;
    // Searched without the opening brace, so "type" need not be the event's first key.
    EXPECT_NE(events.find("\"type\":\"ad\""), std::string::npos) << events;
}

// The disk is full when the game starts and frees up later: the writes made while it was full
// reach the file with the first one that can, and "returned" in the trace only ever follows
// a value on disk.
TEST(FullDiskAtStart, EveryValueOfTheRunIsSavedOnceSpaceIsBack) {
    // The full disk is played by a limit on the size of files the game may write, lifted from
    // outside while it runs. Such a limit does not apply to a pipe, so events and trace still
    // reach the test.
    TempDir dir;
    const auto data = dir / "data";
    // The tree events after the first state are far more than a pipe and a read ahead hold, so
    // the game cannot reach the writes after them before the test has given the disk back.
    std::string script = "until-scene \"Main Menu\" 10\nsetting \"while full\" int 1\nstate\n";
    for (int i = 0; i < 4; ++i) script += "tree\n";
    // These writes come after the limit is lifted, so they are the ones that can carry the earlier
    // values to the file.
    script += "setting \"after space\" int 2\nsetting Money float 4321\nstate\n";
    writeFile(dir / "run.script", script);

    // The trace goes to standard output along with the events, so one stream shows the order of
    // writes, returns and states.
    ChildProcess game({SS_GAME, "--headless", "--data-dir", data.string(), "--script", (dir / "run.script").string(),
                       "--settings-trace", "/dev/stdout"},
                      dir / "game.err", ChildOptions{0});
    std::set<std::string> returned;
    std::vector<std::string> writtenWhileFull, settingsErrors;
    std::optional<json> lastState;
    // Splits the stream in two: lines read before it is set count as written while the disk was
    // full.
    bool spaceBack = false;
    while (auto line = game.readLine()) {
        const json j = json::parse(*line);
        // Collects the keys whose write was announced too early to succeed; the end of the test
        // looks for each in the file.
        if (j.contains("writing") && !spaceBack) writtenWhileFull.push_back(j["writing"]["key"]);
        if (j.contains("returned")) {
            EXPECT_TRUE(spaceBack) << "said returned while nothing could reach the disk: " << *line;
            returned.insert(j["returned"].get<std::string>());
        }
        // rfind with position 0 can match at the start alone, so this tests for messages that
        // begin with "settings".
        if (j.value("type", "") == "log" && j["level"] == "error" &&
            j["message"].get<std::string>().rfind("settings", 0) == 0)
            settingsErrors.push_back(j["message"]);
        if (j.value("type", "") == "state") {
            // Overwritten by each state event, so after the loop it holds the script's last one,
            // with the settings the run ended with.
            lastState = j;
            if (!spaceBack) {
                rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                // Changes the limit of the running game, which is neither restarted nor told. The
                // first state event is the signal, so "while full" was set before this point.
                ASSERT_EQ(prlimit(game.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
                spaceBack = true;
            }
        }
    }
    game.wait();
    ASSERT_EQ(game.status(), 0) << readFile(dir / "game.err");
    // Without a state event there would be nothing to compare, and lastState is dereferenced
    // below.
    ASSERT_TRUE(spaceBack && lastState);
    // Keeps the test from passing for nothing: if no write was tried while the disk was full, the
    // rest would prove little.
    EXPECT_FALSE(writtenWhileFull.empty());
    ASSERT_EQ(settingsErrors.size(), 1u) << "one line for the whole episode";

    // Every value the run held is in the file, and each was said to have returned.
    engine::Log log;
    engine::LogCapture capture(log);
    // Opened once the game has exited, so it shows what reached the disk and not what the game
    // held in memory.
    const auto file = platform::openSqliteSettingsStore(data, log)->all();
    const json& held = (*lastState)["settings"];
    // Equal sizes, together with each held key being found below, mean that the file has no extra
    // keys either.
    EXPECT_EQ(file.size(), held.size());
    for (const auto& [key, want] : held.items()) {
        SCOPED_TRACE(key);
        // Has to stop the test here, because at() below throws for a missing key.
        ASSERT_TRUE(file.count(key));
        const auto& v = file.at(key);
        EXPECT_EQ(want["type"], v.type == platform::StoredValue::Type::Int ? "int" : "float");
        // The JSON number is read as a double and narrowed to float, so both sides are compared at
        // the same precision; an Int goes through asFloat too, so 1 is compared as 1.0.
        EXPECT_EQ(static_cast<float>(want["value"].get<double>()), v.asFloat());
        EXPECT_TRUE(returned.count(key));
    }
    for (const auto& key : writtenWhileFull) EXPECT_TRUE(file.count(key)) << key;
    // Names one value from each side of the switch, so the check does not rest on what the state
    // event listed.
    EXPECT_TRUE(file.count("after space") && file.count("while full"));
}

}  // namespace
