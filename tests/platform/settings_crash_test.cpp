// The settings store killed with SIGKILL at random moments while it writes: every write
// that had returned must be there afterwards, in a sound file, with nothing moved aside.

#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/platform/integrity.hpp"
#include "tests/platform/planned_writes.hpp"
#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
        std::filesystem::remove_all(check);
        std::filesystem::create_directories(check);
        for (const auto& entry : std::filesystem::directory_iterator(data))
            std::filesystem::copy_file(entry.path(), check / entry.path().filename());
        if (std::filesystem::exists(check / "settings.db")) {
            EXPECT_EQ(integrityReport(check / "settings.db"), std::vector<std::string>{"ok"});
        }

        engine::Log log;
        engine::LogCapture capture(log);
        auto store = openSqliteSettingsStore(check, log);
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().message;
        for (const auto& entry : std::filesystem::directory_iterator(check)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".corrupt") == std::string::npos && name.find(".orphan") == std::string::npos)
                << "moved aside: " << name;
        }
        // The write after the last one reported may or may not have landed; nothing else may differ.
        auto withInFlight = acknowledged;
        testing::apply(withInFlight, plannedWrite(static_cast<std::uint64_t>(lastAck + 1)));
        const auto got = store->all();
        EXPECT_TRUE(got == acknowledged || got == withInFlight) << "differs in" << differences(got, acknowledged);
        if (::testing::Test::HasFailure()) break;
    }
    // The kills fell at many points, so the writes went on across the rounds.
    EXPECT_GT(lastAck, kRounds);
}

}  // namespace
}  // namespace platform
