/*
 * Tests the command line in two stages: parsing alone, judged by the returned code and the options
 * filled in, and whole headless runs, judged by exit code and the JSON lines they emit. Runs
 * started through runHeadless write events to a stream the test holds, while those started through
 * runMain write to the file named by --events, which is read back afterwards. Every run test has
 * its own TempDir for settings and events, so state passes between runs only where a test gives
 * them the same data directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/runner.hpp"
#include "harness.hpp"
#include "platform/settings_store.hpp"

namespace {

using apptest::json;
using apptest::TempDir;

// An empty result means the options are good and the program may go on; a value is the exit code
// to stop with. The two output streams are joined in out, so a test can look for text without
// caring which stream received it.
std::optional<int> parse(std::vector<std::string> args, app::RunOptions& o, std::string* out = nullptr) {
    args.insert(args.begin(), "silent-siege");
    // The pointers borrow the characters of args, so the program name has to be inserted before
    // the first c_str(). Inserting later would move the strings and leave argv dangling.
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    std::ostringstream o1, o2;
    auto rc = app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), o, o1, o2);
    if (out) *out = o1.str() + o2.str();
    return rc;
}

// Goes through the whole program and hands back only its exit code, so a test that wants the
// events passes --events and reads that file.
int runMain(std::vector<std::string> args) {
    args.insert(args.begin(), "silent-siege");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    return app::runMain(static_cast<int>(argv.size()), argv.data());
}

// Binary mode keeps the bytes as written, which the comparison of two event files relies on. A
// file that cannot be opened reads as an empty string, so callers assert that there are lines
// before using the first or last.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandLine, BadArgumentsExitWithTwo) {
    // Several values sit just past a limit: 18446744073709551616 is 2^64, one more than a 64-bit
    // seed can hold, and 0.3 and 1.01 lie just above the step 0.25 and scale 1.0 accepted further
    // down. In a safe area the first and third numbers take width and the second and fourth take
    // height, so 700 + 600 = 1300 exceeds 1280, and 150 + 150 uses up all 300. The two flag pairs
    // are refused for their combination, since each flag parses alone.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--step", "0"},
        {"--step", "-0.01"},
        {"--step", "0.3"},
        {"--step", "abc"},
        {"--seconds", "-1"},
        {"--script", "a.script", "--seconds", "1"},
        {"--seed", "-3"},
        {"--seed", "12x"},
        {"--seed", "18446744073709551616"},
        {"--data-dir"},
        {"stray"},
        {"--fullscreen", "--windowed"},
        {"--headless", "--fullscreen"},
        {"--width", "0"},
        {"--height", "20000"},
        {"--safe-area", "10,0,0"},
        {"--safe-area", "10,0,0,0,5"},
        {"--safe-area", "-1,0,0,0"},
        {"--safe-area", "a,0,0,0"},
        {"--safe-area", "10,,0,0"},
        {"--safe-area", "700,0,600,0"},                     // nothing of a 1280 px screen left
        {"--height", "300", "--safe-area", "0,150,0,150"},  // leaves no height
        {"--render-scale", "0.2"},
        {"--render-scale", "1.01"},
        {"--render-scale", "nan"},
        {"--render-scale", "half"},
    };
    for (const auto& args : cases) {
        app::RunOptions o;
        std::string out;
        EXPECT_EQ(parse(args, o, &out), app::kExitBadArguments) << args.front() << " " << out;
        // Only some text is required, on either stream; the wording is left open.
        EXPECT_FALSE(out.empty());
    }
}

TEST(CommandLine, DefaultsAndEveryOption) {
    app::RunOptions d;
    ASSERT_EQ(parse({}, d), std::nullopt);
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.dataDir, platform::defaultDataDir());
    EXPECT_EQ(d.contentDir, app::defaultContentDir());
    // The comparison above holds for whatever path the function returns, so this makes sure that
    // the path leads to real content.
    EXPECT_TRUE(std::filesystem::exists(d.contentDir / "scenes" / "build.json"));
    EXPECT_EQ(d.step, 1.0 / 60.0);
    // These test whether an option was given, not its value: a duration of 0 would still count as
    // present.
    EXPECT_FALSE(d.seconds || d.script || d.events || d.settingsTrace);

    app::RunOptions o;
    ASSERT_EQ(parse({"--headless", "--data-dir", "/d", "--script", "s.script", "--events", "e.jsonl", "--seed",
                     "18446744073709551615", "--step", "0.02", "--content", "/c", "--settings-trace", "t.jsonl"},
                    o),
              std::nullopt);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.script, std::filesystem::path("s.script"));
    EXPECT_EQ(o.events, std::filesystem::path("e.jsonl"));
    // 2^64 - 1 is the largest seed that fits. A detour through a signed or floating type would
    // change it.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.step, 0.02);
    EXPECT_EQ(o.contentDir, "/c");
    EXPECT_EQ(o.settingsTrace, std::filesystem::path("t.jsonl"));

    app::RunOptions s;
    ASSERT_EQ(parse({"--seconds", "2.5", "--step", "0.25"}, s), std::nullopt);
    EXPECT_EQ(s.seconds, 2.5);

    EXPECT_FALSE(d.fullscreen);
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 720);
    app::RunOptions w;
    ASSERT_EQ(parse({"--fullscreen", "--width", "800", "--height", "480"}, w), std::nullopt);
    EXPECT_TRUE(w.fullscreen);
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 480);
    app::RunOptions win;
    ASSERT_EQ(parse({"--windowed"}, win), std::nullopt);
    EXPECT_FALSE(win.fullscreen);
    EXPECT_EQ(win.safeArea, engine::ui::Insets{});
    EXPECT_EQ(win.renderScale, std::nullopt);  // the GPU's default
    // std::to_string writes six decimals, so 0.6f is passed as "0.600000" and still reads back as
    // the same float, which lets the check be exact.
    for (float scale : {0.25f, 0.6f, 1.0f}) {
        app::RunOptions scaled;
        ASSERT_EQ(parse({"--render-scale", std::to_string(scale)}, scaled), std::nullopt);
        EXPECT_EQ(scaled.renderScale, scale);
    }
    // A phone's shape headless, with a cut-out on its left.
    app::RunOptions phone;
    ASSERT_EQ(parse({"--headless", "--width", "2400", "--height", "1080", "--safe-area", "96,0,0,24.5"}, phone),
              std::nullopt);
    EXPECT_EQ(phone.width, 2400);
    EXPECT_EQ(phone.height, 1080);
    EXPECT_EQ(phone.safeArea, (engine::ui::Insets{96, 0, 0, 24.5f}));
}

// Help yields a value rather than an empty result, so the caller stops, but with the code for
// success.
TEST(CommandLine, HelpExitsWithZero) {
    app::RunOptions o;
    std::string out;
    EXPECT_EQ(parse({"--help"}, o, &out), app::kExitOk);
    EXPECT_NE(out.find("--data-dir"), std::string::npos);
}

TEST(HeadlessRun, UnusableFilesAreBadArguments) {
    TempDir dir;
    struct Case {
        const char* what;
        app::RunOptions options;
        const char* message;
    };
    // Each case copies this working set of options and spoils one path in its copy, so the
    // expected message can only stem from that path.
    app::RunOptions base;
    base.headless = true;
    base.dataDir = dir / "data";
    base.contentDir = TESTS_APP_CONTENT;
    std::vector<Case> cases;
    cases.push_back({"missing script", base, "cannot read the script"});
    cases.back().options.script = dir / "missing.script";
    cases.push_back({"missing content", base, "no content directory"});
    cases.back().options.contentDir = dir / "nowhere";
    cases.push_back({"unwritable events", base, "cannot write the events"});
    // Opening a file for writing does not create its parent directories, which is what makes this
    // path unwritable.
    cases.back().options.events = dir / "no" / "such" / "dir" / "events.jsonl";
    cases.push_back({"unwritable settings trace", base, "cannot write the settings trace"});
    cases.back().options.settingsTrace = dir / "no" / "such" / "dir" / "trace.jsonl";
    for (const auto& c : cases) {
        std::ostringstream events, err;
        EXPECT_EQ(app::runHeadless(c.options, events, err), app::kExitBadArguments) << c.what;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
        // These failures are reported on the error stream alone, so a reader of the events never
        // sees a half-started run.
        EXPECT_TRUE(events.str().empty()) << c.what;
    }
}

// Here the content directory exists, so the options pass and the failure comes later, with a
// different exit code and a log event. "bare" has no build.json at all; "empty" has one that lists
// no scenes.
TEST(HeadlessRun, ContentThatCannotStartFailsWithALogError) {
    TempDir dir;
    std::filesystem::create_directories(dir / "bare" / "scenes");
    std::filesystem::create_directories(dir / "empty" / "scenes");
    std::ofstream(dir / "empty" / "scenes" / "build.json") << R"({"scenes": []})";
    for (const char* content : {"bare", "empty"}) {
        app::RunOptions o;
        o.headless = true;
        o.dataDir = dir / "data";
        o.contentDir = dir / content;
        std::ostringstream events, err;
        EXPECT_EQ(app::runHeadless(o, events, err), app::kExitCommandFailed) << content;
        auto lines = apptest::parseLines(events.str());
        // Exactly one line: no scene event may come before or after the error.
        ASSERT_EQ(lines.size(), 1u) << content << ": " << events.str();
        EXPECT_EQ(lines[0]["type"], "log");
        EXPECT_EQ(lines[0]["level"], "error");
    }
}

TEST(HeadlessRun, RunHeadlessIgnoresAMissingHeadlessFlag) {
    TempDir dir;
    app::RunOptions o;
    o.dataDir = dir / "data";
    o.contentDir = TESTS_APP_CONTENT;
    o.seconds = 0.1;
    std::ostringstream events, err;
    EXPECT_EQ(app::runHeadless(o, events, err), app::kExitOk);
    EXPECT_EQ(err.str(), "");
    auto lines = apptest::parseLines(events.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["type"], "scene");
    EXPECT_EQ(lines.front()["name"], "Start");
    // The test never creates the data directory, so the run has to make both it and the settings
    // file.
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "settings.db"));
}

TEST(HeadlessRun, SettingsLastFromOneRunToTheNext) {
    TempDir dir;
    std::ofstream(dir / "write.script") << "setting progress.level int 4\n";
    std::ofstream(dir / "read.script") << "expect-setting progress.level 4\n";
    // The order matters: the first run stores the level and the second, a fresh start on the same
    // data directory, only checks it. A lost setting shows up as a failed expectation in the
    // second exit code.
    for (const char* script : {"write.script", "read.script"}) {
        EXPECT_EQ(runMain({"--headless", "--data-dir", (dir / "data").string(), "--content", TESTS_APP_CONTENT,
                           "--script", (dir / script).string(), "--events", (dir / "events.jsonl").string()}),
                  app::kExitOk)
            << script << "\n"
            << readFile(dir / "events.jsonl");
    }
}

TEST(HeadlessRun, TheSameSeedStepAndScriptWriteTheSameEvents) {
    TempDir dir;
    auto play = [&](const std::string& name, const std::string& seed) {
        // Each run gets a data directory of its own, because settings saved by one could otherwise
        // alter the events of the next.
        auto events = dir / (name + ".jsonl");
        int rc = runMain({"--headless", "--data-dir", (dir / name).string(), "--script", TESTS_APP_DEMO_SCRIPT,
                          "--seed", seed, "--events", events.string()});
        EXPECT_EQ(rc, app::kExitOk) << readFile(events);
        return readFile(events);
    };
    std::string first = play("a", "1");
    std::string second = play("b", "1");
    // The files must match byte for byte, so an event that held the wall-clock time or the data
    // directory's path would break this.
    EXPECT_EQ(first, second);

    auto lines = apptest::parseLines(first);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["type"], "quit");
    std::vector<std::string> types;
    for (auto& l : lines) types.push_back(l["type"]);
    // Two nearly empty files would also be equal, so the script must have produced a good spread
    // of event types.
    for (const char* t : {"scene", "log", "inspect", "get", "open", "state", "tree"})
        EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    EXPECT_EQ(std::find(types.begin(), types.end(), "error"), types.end()) << first;

    // The seed reaches the game: the demo director's roll differs for these two seeds.
    EXPECT_NE(play("c", "2"), first);
}

// One second in steps of 0.1 is ten frames, so no event may carry a frame above 10. Running out of
// time is not a quit, hence no such event.
TEST(HeadlessRun, WithoutAScriptItStopsWhenTheTimeIsUp) {
    TempDir dir;
    auto events = dir / "events.jsonl";
    ASSERT_EQ(runMain({"--headless", "--data-dir", (dir / "data").string(), "--seconds", "1", "--step", "0.1",
                       "--events", events.string()}),
              app::kExitOk);
    auto lines = apptest::parseLines(readFile(events));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["name"], "Splash");
    for (auto& l : lines) {
        EXPECT_NE(l["type"], "quit");
        EXPECT_LE(l["frame"].get<int>(), 10);
    }
}

TEST(HeadlessRun, WithoutAScriptTheDemoQuitsOnItsOwn) {
    TempDir dir;
    // The shipped build starts at the game's splash, which never quits by itself: a build of
    // the demo scene that does.
    std::filesystem::create_directories(dir / "content" / "scenes");
    // Copies just the one scene, into a directory that must exist by now because copy_file does
    // not create it.
    std::filesystem::copy_file(app::defaultContentDir() / "scenes" / "Demo Two.json",
                               dir / "content" / "scenes" / "Demo Two.json");
    std::ofstream(dir / "content" / "scenes" / "build.json") << R"({"scenes": ["Demo Two"]})";
    auto events = dir / "events.jsonl";
    ASSERT_EQ(runMain({"--headless", "--data-dir", (dir / "data").string(), "--content", (dir / "content").string(),
                       "--events", events.string()}),
              app::kExitOk);
    auto lines = apptest::parseLines(readFile(events));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["type"], "quit");
    // A quit before the default duration shows that the scene ended the run and not the clock.
    EXPECT_LT(lines.back()["time"].get<double>(), app::RunOptions::kDefaultSeconds);
}

}  // namespace
