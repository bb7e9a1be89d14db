// The settings store killed with SIGKILL at random moments while it writes: writing inline,
// every write that had returned must be there afterwards; writing in the background, the
// file holds the writes up to some point in order (never a later one without an earlier
// one), at least up to the last flush that said so. Always in a sound file, with nothing
// moved aside.

#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/platform/integrity.hpp"
#include "tests/platform/planned_writes.hpp"
#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::ChildProcess;
using testing::integrityReport;
using testing::plannedWrite;
using testing::readFile;
using testing::TempDir;

std::string differences(const std::map<std::string, StoredValue>& got, const std::map<std::string, StoredValue>& want) {
    std::string text;
    for (const auto& [key, value] : want)
        if (auto it = got.find(key); it == got.end() || !(it->second == value)) text += " [" + key + "]";
    for (const auto& [key, value] : got)
        if (!want.count(key)) text += " extra [" + key + "]";
    return text;
}

// Copies what a kill left in `data` to `check` (so the next writer recovers from exactly
// that) and opens the copy: its values, after checking the file is sound and nothing was
// moved aside or said.
std::map<std::string, StoredValue> leftByTheKill(const std::filesystem::path& data,
                                                 const std::filesystem::path& check) {
    std::filesystem::remove_all(check);
    std::filesystem::create_directories(check);
    for (const auto& entry : std::filesystem::directory_iterator(data))
        std::filesystem::copy_file(entry.path(), check / entry.path().filename());
    if (std::filesystem::exists(check / "settings.db")) {
        EXPECT_EQ(integrityReport(check / "settings.db"), std::vector<std::string>{"ok"});
    }
    engine::Log log;
    engine::LogCapture capture(log);
    auto store = openSqliteSettingsStore(check, log, SettingsWrites::Inline);
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().message;
    for (const auto& entry : std::filesystem::directory_iterator(check)) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".corrupt") == std::string::npos && name.find(".orphan") == std::string::npos)
            << "moved aside: " << name;
    }
    return store->all();
}

TEST(SettingsStoreKilled, EveryReturnedWriteSurvivesInASoundFile) {
    TempDir dir;
    const auto data = dir / "data";
    const auto check = dir / "check";
    const auto stderrFile = dir / "writer.err";
    std::mt19937 rng(0x51e9);
    // Where the kill lands: after a number of reported writes, then a few more ms or none.
    std::uniform_int_distribution<int> acksBeforeKill(0, 16);
    std::uniform_int_distribution<int> delayUs(0, 3000);

    std::map<std::string, StoredValue> acknowledged;
    std::int64_t lastAck = -1;
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", last reported write " + std::to_string(lastAck));
        const int waitFor = acksBeforeKill(rng);
        const auto delay = std::chrono::microseconds(delayUs(rng));
        {
            // Each round starts again from the first write not reported, on the same directory.
            ChildProcess writer({SS_STORE_WRITER, data.string(), std::to_string(lastAck + 1)}, stderrFile);
            auto take = [&](const std::string& line) {
                const std::int64_t n = std::stoll(line);
                ASSERT_EQ(n, lastAck + 1) << "writes are reported in order";
                testing::apply(acknowledged, plannedWrite(static_cast<std::uint64_t>(n)));
                lastAck = n;
            };
            for (int seen = 0; seen < waitFor; ++seen) {
                auto line = writer.readLine();
                ASSERT_TRUE(line) << "the writer stopped: " << readFile(stderrFile);
                take(*line);
            }
            std::this_thread::sleep_for(delay);
            writer.kill();
            // Reports already in the pipe count: those writes had returned.
            while (auto line = writer.readLine()) take(*line);
            writer.wait();
            ASSERT_TRUE(writer.killedBySigkill()) << readFile(stderrFile);
        }
        EXPECT_EQ(readFile(stderrFile), "") << "the writer's own start logged an error";

        // Checked on a copy, so the next writer recovers from exactly what the kill left.
        const auto got = leftByTheKill(data, check);
        // The write after the last one reported may or may not have landed; nothing else may differ.
        auto withInFlight = acknowledged;
        testing::apply(withInFlight, plannedWrite(static_cast<std::uint64_t>(lastAck + 1)));
        EXPECT_TRUE(got == acknowledged || got == withInFlight) << "differs in" << differences(got, acknowledged);
        if (::testing::Test::HasFailure()) break;
    }
    // The kills fell at many points, so the writes went on across the rounds.
    EXPECT_GT(lastAck, kRounds);
}

TEST(SettingsStoreKilled, WritingInTheBackgroundLeavesAnInOrderPrefixOfTheWrites) {
    TempDir dir;
    const auto data = dir / "data";
    const auto check = dir / "check";
    const auto stderrFile = dir / "writer.err";
    std::mt19937 rng(0xb4c6);
    constexpr int kBurst = 200;
    // Where the kill lands: after a number of the burst's lines (past its end now and then),
    // then a few more ms or none.
    std::uniform_int_distribution<int> linesBeforeKill(0, kBurst + 20);
    std::uniform_int_distribution<int> delayUs(0, 2000);

    std::map<std::string, StoredValue> inFile;  // the writes before `next`, as the file holds them
    std::int64_t next = 0;
    int lostSome = 0, keptAll = 0;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " from write " + std::to_string(next));
        const int waitFor = linesBeforeKill(rng);
        const auto delay = std::chrono::microseconds(delayUs(rng));
        std::int64_t lastReturned = next - 1, lastDurable = next - 1;
        {
            ChildProcess writer(
                {SS_STORE_WRITER, data.string(), std::to_string(next), "background", std::to_string(kBurst)},
                stderrFile);
            auto take = [&](const std::string& line) {
                if (line == "done") {
                    lastDurable = lastReturned;
                    return;
                }
                const std::int64_t n = std::stoll(line.substr(2));
                if (line[0] == 'w') {
                    ASSERT_EQ(n, lastReturned + 1) << "writes are reported in order";
                    lastReturned = n;
                } else {
                    ASSERT_EQ(line[0], 'd') << line;
                    ASSERT_EQ(n, lastReturned) << "a flush covers the writes before it";
                    lastDurable = n;
                }
            };
            for (int seen = 0; seen < waitFor; ++seen) {
                auto line = writer.readLine();
                ASSERT_TRUE(line) << "the writer stopped: " << readFile(stderrFile);
                take(*line);
                if (*line == "done") break;
            }
            std::this_thread::sleep_for(delay);
            writer.kill();
            while (auto line = writer.readLine()) take(*line);
            writer.wait();
            ASSERT_TRUE(writer.killedBySigkill()) << readFile(stderrFile);
        }
        EXPECT_EQ(readFile(stderrFile), "") << "the writer logged an error";

        const auto got = leftByTheKill(data, check);
        // The file holds writes next..m for one m: at least up to the last flush that said so,
        // at most the write under way when the kill came.
        auto state = inFile;
        std::optional<std::int64_t> prefix;
        if (got == state) prefix = next - 1;
        for (std::int64_t m = next; m <= lastReturned + 1; ++m) {
            testing::apply(state, plannedWrite(static_cast<std::uint64_t>(m)));
            if (got == state) prefix = m;
        }
        ASSERT_TRUE(prefix) << "the file is no prefix of writes " << next << ".." << lastReturned + 1
                            << ", it differs from the writes up to " << lastReturned + 1 << " in"
                            << differences(got, state);
        EXPECT_GE(*prefix, lastDurable) << "a write a flush had called saved is gone";
        (*prefix < lastReturned ? lostSome : keptAll)++;
        // The next writer goes on from the first write the file does not hold.
        inFile = got;
        next = *prefix + 1;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(next, kRounds) << "the writes went on across the rounds";
    // The kills fell both where writes were still on their way and where all had landed.
    RecordProperty("lostSome", lostSome);
    RecordProperty("keptAll", keptAll);
}

TEST(SettingsStoreKilled, AQuitAfterABurstOfBackgroundWritesKeepsEveryWrite) {
    TempDir dir;
    const auto data = dir / "data";
    std::map<std::string, StoredValue> expected;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::uint64_t first = static_cast<std::uint64_t>(run) * 1000;
        ChildProcess writer({SS_STORE_WRITER, data.string(), std::to_string(first), "background", "0"},
                            dir / "writer.err");
        writer.wait();
        ASSERT_EQ(writer.status(), 0) << readFile(dir / "writer.err");
        EXPECT_EQ(readFile(dir / "writer.err"), "");
        for (std::uint64_t n = first; n < first + 1000; ++n) testing::apply(expected, plannedWrite(n));
        engine::Log log;
        const auto got = openSqliteSettingsStore(data, log, SettingsWrites::Inline)->all();
        EXPECT_TRUE(got == expected) << "differs in" << differences(got, expected);
    }
}

}  // namespace
}  // namespace platform
