// The shipped executable on data directories that are damaged, left odd, or in use by
// another running copy.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/child_process.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;
using platform::testing::ChildProcess;
using platform::testing::readFile;
using platform::testing::TempDir;
using platform::testing::writeFile;

struct GameRun {
    int exitCode;
    std::string stderrText;
    std::vector<std::string> errors;  // failed commands and error-level log lines
};

class GameOnDataDir : public ::testing::Test {
protected:
    std::filesystem::path data() const { return dir_ / "data"; }

    GameRun play(const std::string& scriptText, std::vector<std::string> extra = {"--headless"}) {
        const auto script = dir_ / ("run" + std::to_string(++runs_) + ".script");
        const auto events = dir_ / ("run" + std::to_string(runs_) + ".jsonl");
        const auto errFile = dir_ / ("run" + std::to_string(runs_) + ".err");
        writeFile(script, scriptText);
        std::vector<std::string> args = {SS_GAME};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const std::string& a : {std::string("--data-dir"), data().string(), std::string("--script"), script.string(),
                                     std::string("--events"), events.string()})
            args.push_back(a);
        ChildProcess game(args, errFile);
        game.wait();
        GameRun run{game.status(), readFile(errFile), {}};
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);) {
            const json e = json::parse(line);
            if (e["type"] == "error" || (e["type"] == "log" && e["level"] == "error"))
                run.errors.push_back(e.value("message", e.dump()));
        }
        return run;
    }

    // The bytes of a settings file the game itself wrote.
    std::string gameSettingsFile() {
        EXPECT_EQ(play("until-scene \"Main Menu\"\nsetting \"saved before\" int 5\nquit\n").exitCode, 0);
        std::string bytes = readFile(data() / "settings.db");
        std::filesystem::remove_all(data());
        return bytes;
    }

    TempDir dir_;
    int runs_ = 0;
};

TEST_F(GameOnDataDir, DamagedOrStrayFilesGiveOneErrorLineAndAreKeptBeside) {
    const std::string saved = gameSettingsFile();
    ASSERT_EQ(saved.size() % 4096, 0u);
    ASSERT_GE(saved.size(), 3u * 4096);
    std::string wal;
    {
        // A log as a killed run leaves it: taken while the store is open.
        ChildProcess game({SS_GAME, "--headless", "--data-dir", (dir_ / "scratch").string(), "--seconds", "3600", "--events",
                           (dir_ / "scratch.jsonl").string()},
                          dir_ / "scratch.err");
        for (int i = 0; i < 3000 && wal.size() < 4096; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            wal = readFile(dir_ / "scratch" / "settings.db-wal");
        }
    }
    ASSERT_GE(wal.size(), 4096u) << "the game's log never showed";

    struct Case {
        const char* name;
        const char* file;  // what is put in the empty data directory
        std::string bytes;
        const char* keptAs;
    };
    const std::vector<Case> cases = {
        {"garbage", "settings.db", std::string(20000, 'g'), "settings.db.corrupt-1"},
        {"cut mid-page", "settings.db", saved.substr(0, saved.size() - 4096 / 2), "settings.db.corrupt-1"},
        {"cut at a page boundary", "settings.db", saved.substr(0, saved.size() - 4096), "settings.db.corrupt-1"},
        {"a log without its database", "settings.db-wal", wal, "settings.db.orphan-1-wal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        writeFile(data() / c.file, c.bytes);

        GameRun first = play("until-scene \"Main Menu\"\nexpect-setting \"saved before\" absent\nsetting probe int 7\nquit\n");
        EXPECT_EQ(first.exitCode, 0) << first.stderrText;
        ASSERT_EQ(first.errors.size(), 1u) << (first.errors.empty() ? "" : first.errors.back());
        EXPECT_EQ(first.errors[0].rfind("settings: ", 0), 0u) << first.errors[0];
        EXPECT_NE(first.errors[0].find(c.keptAs), std::string::npos) << first.errors[0];
        EXPECT_EQ(readFile(data() / c.keptAs), c.bytes) << "the copy beside it is the file as found";

        // The fresh file keeps what the run wrote, and the next start says nothing.
        GameRun second = play("expect-setting probe 7\n");
        EXPECT_EQ(second.exitCode, 0) << second.stderrText;
        EXPECT_TRUE(second.errors.empty()) << second.errors.front();
    }
}

TEST_F(GameOnDataDir, ASecondCopyIsTurnedAwayWhileTheFirstRuns) {
    // The first copy plays for an hour of game time; it is killed once the test is done.
    ChildProcess first({SS_GAME, "--headless", "--data-dir", data().string(), "--seconds", "3600", "--events",
                        (dir_ / "first.jsonl").string()},
                       dir_ / "first.err");
    // Its events file is opened after the lock is taken, so once it has a line the lock is held.
    for (int i = 0; i < 3000 && readFile(dir_ / "first.jsonl").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(readFile(dir_ / "first.jsonl").empty()) << readFile(dir_ / "first.err");
    const std::string firstEvents = readFile(dir_ / "first.jsonl");

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"headless", {"--headless"}},
        // The windowed run takes the lock before it looks for a display.
        {"windowed", {"--windowed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun second = play("setting probe int 1\n", c.args);
        EXPECT_EQ(second.exitCode, 4);
        EXPECT_NE(second.stderrText.find("in use by another running copy"), std::string::npos) << second.stderrText;
        EXPECT_EQ(readFile(dir_ / ("run" + std::to_string(runs_) + ".jsonl")), "") << "no events: the run never started";
    }
    EXPECT_EQ(readFile(dir_ / "first.jsonl").substr(0, firstEvents.size()), firstEvents);
    first.kill();
    first.wait();
    EXPECT_TRUE(first.killedBySigkill()) << "the first copy ran on undisturbed: " << readFile(dir_ / "first.err");

    // The kernel let go of the lock with the killed copy.
    GameRun after = play("setting probe int 2\nexpect-setting probe 2\n");
    EXPECT_EQ(after.exitCode, 0) << after.stderrText;
    EXPECT_TRUE(after.errors.empty()) << after.errors.front();
}

}  // namespace
