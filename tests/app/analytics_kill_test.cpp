// The game killed with SIGKILL while a batch of its analytics is out: the collector has
// stored it, but its answer never came back. The next starts send the batch again and the
// collector keeps each event once.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics_outbox.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/platform/collector_kit.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::testing::BadCollector;
using platform::testing::ChildProcess;
using platform::testing::RealCollector;
using platform::testing::TempDir;

std::vector<std::string> outboxIds(const std::filesystem::path& dataDir) {
    std::vector<std::string> ids;
    std::ifstream in(dataDir / platform::OutboxAnalytics::kFileName);
    for (std::string line; std::getline(in, line);) ids.push_back(json::parse(line)["id"]);
    return ids;
}

std::size_t analyticsEvents(const std::filesystem::path& events) {
    std::size_t n = 0;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) n += json::parse(line)["type"] == "analytics" ? 1 : 0;
    return n;
}

TEST(AnalyticsKill, ABatchOutWhenTheGameIsKilledIsSentAgainAndStoredOnce) {
    TempDir dir;
    const auto data = dir / "data";
    RealCollector collector(dir / "events.db", dir / "collector.log");
    std::vector<std::string> killedOutbox;
    {
        BadCollector answerLost(BadCollector::Mode::StoreThenHang, collector.port());
        ChildProcess game({SS_GAME, "--headless", "--data-dir", data.string(), "--collector", answerLost.url(),
                           "--seconds", "100000", "--events", (dir / "killed.jsonl").string()},
                          dir / "killed.stderr");
        ASSERT_TRUE(answerLost.waitRequests(1, 60s)) << "the game sent nothing";
        game.kill();
        game.wait();
        ASSERT_TRUE(game.killedBySigkill());
        killedOutbox = outboxIds(data);
    }
    const auto storedBefore = collector.rows();
    ASSERT_FALSE(storedBefore.empty());
    // Stored by the collector, still on the device: the answer never arrived.
    for (auto& row : storedBefore)
        EXPECT_NE(std::find(killedOutbox.begin(), killedOutbox.end(), row.id), killedOutbox.end()) << row.id;

    // Each start gets a quit's grace to deliver; a few starts are enough even on a busy machine.
    std::size_t sentLater = 0;
    for (int run = 0; run < 5 && !outboxIds(data).empty(); ++run) {
        const auto events = dir / ("run" + std::to_string(run) + ".jsonl");
        ChildProcess game({SS_GAME, "--headless", "--data-dir", data.string(), "--collector", collector.url(),
                           "--seconds", "10", "--events", events.string()},
                          dir / "run.stderr");
        game.wait();
        ASSERT_EQ(game.status(), 0);
        sentLater += analyticsEvents(events);
    }
    EXPECT_TRUE(outboxIds(data).empty()) << "the batch was not acknowledged on a later start";
    const auto rows = collector.rows();
    std::map<std::string, int> times;
    for (auto& row : rows) ++times[row.id];
    for (auto& [id, n] : times) EXPECT_EQ(n, 1) << id;
    EXPECT_EQ(rows.size(), killedOutbox.size() + sentLater);
    for (auto& id : killedOutbox) EXPECT_EQ(times.count(id), 1u) << id;
}

}  // namespace
