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
#include <sqlite3.h>

#include <charconv>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/child_process.hpp"
#include "tests/platform/integrity.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;
using platform::testing::ChildProcess;
using platform::testing::readFile;
using platform::testing::TempDir;
using platform::testing::writeFile;

// The bytes of a settings file with `count` bytes at the start of its key index's page overwritten.
std::string withIndexPageOverwritten(std::string bytes, std::size_t count) {
    // The index page is looked up by file path, so the bytes pass through a scratch file first.
    // The process id in its name keeps test processes that run side by side from overwriting each
    // other's copy.
    const auto scratch = std::filesystem::temp_directory_path() / ("ss-index-" + std::to_string(::getpid()) + ".db");
    writeFile(scratch, bytes);
    const auto [begin, pageSize] = platform::testing::settingsIndexPage(scratch);
    std::filesystem::remove(scratch);
    // Stops the loop below from writing past the end of the string when the page found does not
    // leave room for `count` bytes.
    if (bytes.size() < begin + count) throw std::runtime_error("no index page found");
    for (std::size_t i = begin; i < begin + count; ++i) bytes[i] = static_cast<char>(0x5A);
    return bytes;
}

struct GameRun {
    int exitCode;
    std::string stderrText;
    std::vector<std::string> errors;  // failed commands and error-level log lines
};

// The data directory sits one level below the temporary one, so scripts, event files and stderr
// texts stay outside it. A test can call remove_all(data()) to reset the game's state without
// losing them.
class GameOnDataDir : public ::testing::Test {
protected:
    std::filesystem::path data() const { return dir_ / "data"; }

    // Runs the executable to its end and gathers what it left. Calls share data(), so a later run
    // sees what an earlier one stored. A list passed as `extra` replaces the default --headless,
    // so it has to name the mode itself.
    GameRun play(const std::string& scriptText, std::vector<std::string> extra = {"--headless"}) {
        // Raised once here and reused by the two names below: the first call makes run1.script,
        // run1.jsonl and run1.err. After the call, runs_ still names the latest run's files.
        const auto script = dir_ / ("run" + std::to_string(++runs_) + ".script");
        const auto events = dir_ / ("run" + std::to_string(runs_) + ".jsonl");
        const auto errFile = dir_ / ("run" + std::to_string(runs_) + ".err");
        writeFile(script, scriptText);
        std::vector<std::string> args = {SS_GAME};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const std::string& a : {std::string("--data-dir"), data().string(), std::string("--script"),
                                     script.string(), std::string("--events"), events.string()})
            args.push_back(a);
        ChildProcess game(args, errFile);
        game.wait();
        GameRun run{game.status(), readFile(errFile), {}};
        // A run turned away before it made an events file leaves this stream failed; the loop body
        // is then skipped and `errors` stays empty.
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);) {
            const json e = json::parse(line);
            // The level is looked up just for log events, because operator[] on a const json must
            // not be given a missing key. An event without a message is kept as its whole JSON
            // text.
            if (e["type"] == "error" || (e["type"] == "log" && e["level"] == "error"))
                run.errors.push_back(e.value("message", e.dump()));
        }
        return run;
    }

    // The bytes of a settings file the game itself wrote.
    std::string gameSettingsFile() {
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a string.
        EXPECT_EQ(play("until-scene \"Main Menu\"\nsetting \"saved before\" int 5\nquit\n").exitCode, 0);
        std::string bytes = readFile(data() / "settings.db");
        // The next run starts without a data directory, so what it finds there is just what the
        // test puts in.
        std::filesystem::remove_all(data());
        return bytes;
    }

    TempDir dir_;
    int runs_ = 0;
};

TEST_F(GameOnDataDir, DamagedOrStrayFilesGiveOneErrorLineAndAreKeptBeside) {
    const std::string saved = gameSettingsFile();
    // The cut cases subtract 2048 and 4096 bytes and count on 4096-byte pages. A file of 12288
    // bytes, for example, is cut to 10240 (inside its last page) and to 8192 (after its second).
    ASSERT_EQ(saved.size() % 4096, 0u);
    ASSERT_GE(saved.size(), 3u * 4096);
    std::string wal;
    {
        // A log as a killed run leaves it: taken while the store is open.
        ChildProcess game({SS_GAME, "--headless", "--data-dir", (dir_ / "scratch").string(), "--seconds", "3600",
                           "--events", (dir_ / "scratch.jsonl").string()},
                          dir_ / "scratch.err");
        // Polls for at most 3000 x 10 ms, about 30 s. SQLite deletes its log when the last
        // connection closes cleanly, so the bytes have to be read while the process still runs.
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
        // Name, inside data(), of the copy the game must leave; that copy is compared with `bytes`
        // in full.
        const char* keptAs;
        const char* savedBefore;  // what the fresh store holds under "saved before": rows still readable are kept
    };
    // The two cuts and the index damage start from a file that held "saved before" as 5, so 5 must
    // come back. The garbage has no rows to give, and the lone log must not bring a value back
    // either.
    const std::vector<Case> cases = {
        {"garbage", "settings.db", std::string(20000, 'g'), "settings.db.corrupt-1", "absent"},
        {"cut mid-page", "settings.db", saved.substr(0, saved.size() - 4096 / 2), "settings.db.corrupt-1", "5"},
        {"cut at a page boundary", "settings.db", saved.substr(0, saved.size() - 4096), "settings.db.corrupt-1", "5"},
        {"200 bytes of the key index overwritten", "settings.db", withIndexPageOverwritten(saved, 200),
         "settings.db.corrupt-1", "5"},
        {"a log without its database", "settings.db-wal", wal, "settings.db.orphan-1-wal", "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a copy kept in the case before cannot satisfy this one's
        // checks.
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        writeFile(data() / c.file, c.bytes);

        GameRun first = play("until-scene \"Main Menu\"\nexpect-setting \"saved before\" " +
                             std::string(c.savedBefore) + "\nsetting probe int 7\nquit\n");
        EXPECT_EQ(first.exitCode, 0) << first.stderrText;
        // Fatal, because the checks below read errors[0]. The list may be empty when this fails,
        // hence the guarded message.
        ASSERT_EQ(first.errors.size(), 1u) << (first.errors.empty() ? "" : first.errors.back());
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for the prefix.
        EXPECT_EQ(first.errors[0].rfind("settings: ", 0), 0u) << first.errors[0];
        EXPECT_NE(first.errors[0].find(c.keptAs), std::string::npos) << first.errors[0];
        EXPECT_EQ(readFile(data() / c.keptAs), c.bytes) << "the copy beside it is the file as found";

        // The fresh file keeps what the run wrote and what was rescued, and the next start says nothing.
        GameRun second =
            play("expect-setting probe 7\nexpect-setting \"saved before\" " + std::string(c.savedBefore) + "\n");
        EXPECT_EQ(second.exitCode, 0) << second.stderrText;
        // The message is evaluated just on failure, when the list has at least one entry, so
        // front() is not reached on an empty one.
        EXPECT_TRUE(second.errors.empty()) << second.errors.front();
    }
}

TEST_F(GameOnDataDir, AllProgressIsRescuedFromAFileWhoseKeyIndexIsDamaged) {
    // A player's file: coins, missions, a gun, ratings; then 200 bytes of its key index overwritten.
    ASSERT_EQ(play("until-scene \"Main Menu\"\nsetting Money float 7250\nsetting UnlockedLevel int 6\n"
                   "setting Gun5Unlocked int 2\nsetting \"Level Rating3\" float 81.5\nquit\n")
                  .exitCode,
              0);
    std::map<std::string, std::string> before;  // key, value as a script writes it
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_open((data() / "settings.db").c_str(), &db), SQLITE_OK);
        // If this fails, stmt is null and the loop does not run; the size check after the block
        // then ends the test.
        sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            char text[32];
            const bool isInt = sqlite3_column_type(stmt, 1) == SQLITE_INTEGER;
            // Reals are narrowed to float before printing, which gives the shortest text: a stored
            // 0.1f comes out as 0.1 and not as 0.10000000149011612. The buffer gets no terminating
            // zero, so the string is built from its two ends.
            auto end =
                isInt ? std::to_chars(text, text + sizeof text, sqlite3_column_int64(stmt, 1)).ptr
                      : std::to_chars(text, text + sizeof text, static_cast<float>(sqlite3_column_double(stmt, 1))).ptr;
            before[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = std::string(text, end);
        }
        // The statement goes before the connection: sqlite3_close refuses to close while a
        // statement is open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // The script set four keys, so at least four more must come from the game itself. This also
    // keeps the rescue check from passing on a nearly empty table.
    ASSERT_GE(before.size(), 8u);
    const std::string damaged = withIndexPageOverwritten(readFile(data() / "settings.db"), 200);
    writeFile(data() / "settings.db", damaged);

    std::string checks = "until-scene \"Main Menu\"\n";
    // dump() puts the key in quotes, so a name with a space stays one argument, as in:
    // expect-setting "Level Rating3" 81.5.
    for (const auto& [key, value] : before) checks += "expect-setting " + json(key).dump() + " " + value + "\n";
    GameRun run = play(checks + "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.errors.size(), 1u) << (run.errors.empty() ? "" : run.errors.back());
    // The count in the message must equal the rows read before the damage, so a row dropped
    // without notice fails here as well.
    EXPECT_NE(run.errors[0].find(std::to_string(before.size()) + " value(s) read from it were saved, 0 lost"),
              std::string::npos)
        << run.errors[0];
    EXPECT_EQ(readFile(data() / "settings.db.corrupt-1"), damaged);
    GameRun again = play(checks);
    EXPECT_EQ(again.exitCode, 0) << again.stderrText;
    EXPECT_TRUE(again.errors.empty()) << again.errors.front();
}

TEST_F(GameOnDataDir, AStorePathThatIsNoFileOrEmptyIsSaidAndStartsFresh) {
    struct Case {
        const char* name;
        // Puts the odd thing at the path it is given. The data directory already exists by then,
        // and settings.db does not.
        std::function<void(const std::filesystem::path&)> make;
        const char* said;
        std::optional<std::filesystem::file_type> keptAs;  // what settings.db.corrupt-1 is, if it is kept
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "settings.db is a FIFO",
         std::filesystem::file_type::fifo},
        {"a folder", [](const auto& p) { std::filesystem::create_directories(p / "inside"); },
         "settings.db is a folder", std::filesystem::file_type::directory},
        {"zero bytes", [](const auto& p) { writeFile(p, ""); }, "is empty (0 bytes)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        c.make(data() / "settings.db");
        GameRun first = play("until-scene \"Main Menu\"\nsetting probe int 7\nquit\n");
        EXPECT_EQ(first.exitCode, 0) << first.stderrText;
        ASSERT_EQ(first.errors.size(), 1u) << (first.errors.empty() ? "" : first.errors.back());
        EXPECT_NE(first.errors[0].find(c.said), std::string::npos) << first.errors[0];
        std::error_code ec;
        // Looks at the entry itself without opening it, which matters for a FIFO, where an open
        // can block. With the error_code overload a missing entry gives not_found instead of an
        // exception.
        const auto kept = std::filesystem::symlink_status(data() / "settings.db.corrupt-1", ec).type();
        // An empty keptAs stands for not_found: the file of zero bytes must leave no copy beside
        // the fresh store.
        EXPECT_EQ(kept, c.keptAs.value_or(std::filesystem::file_type::not_found));
        if (c.keptAs) {
            EXPECT_NE(first.errors[0].find("settings.db.corrupt-1"), std::string::npos) << first.errors[0];
        }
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
    // Taken before the other copies start, to be compared with the start of the same file
    // afterwards.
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
        // runs_ was raised inside play, so this is the events file of the copy just turned away.
        EXPECT_EQ(readFile(dir_ / ("run" + std::to_string(runs_) + ".jsonl")), "")
            << "no events: the run never started";
    }
    // The first copy may have added lines meanwhile, so just the part seen earlier is compared.
    EXPECT_EQ(readFile(dir_ / "first.jsonl").substr(0, firstEvents.size()), firstEvents);
    first.kill();
    first.wait();
    // A copy that had ended by itself before kill() would not report SIGKILL, so this shows it was
    // still running until then.
    EXPECT_TRUE(first.killedBySigkill()) << "the first copy ran on undisturbed: " << readFile(dir_ / "first.err");

    // The kernel let go of the lock with the killed copy.
    GameRun after = play("setting probe int 2\nexpect-setting probe 2\n");
    EXPECT_EQ(after.exitCode, 0) << after.stderrText;
    EXPECT_TRUE(after.errors.empty()) << after.errors.front();
}

}  // namespace
