// The game's analytics delivered by the shipped executable to the studio's collector on
// 127.0.0.1: killed with SIGKILL while a batch is out, with the player's consent withdrawn,
// and with an address that is no collector's.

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

std::vector<json> lines(const std::filesystem::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

std::size_t analyticsEvents(const std::filesystem::path& events) {
    std::size_t n = 0;
    for (auto& e : lines(events)) n += e["type"] == "analytics" ? 1 : 0;
    return n;
}

// Plays the game headless; its exit code.
int play(const std::filesystem::path& dir, std::vector<std::string> args) {
    std::vector<std::string> argv = {SS_GAME, "--headless", "--data-dir", (dir / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess game(argv, dir / "game.stderr");
    game.wait();
    return game.status();
}

TEST(AnalyticsGame, ABatchOutWhenTheGameIsKilledIsSentAgainAndStoredOnce) {
    TempDir dir;
    const auto data = dir / "data";
    RealCollector collector(dir / "events.db", dir / "collector.log");
    std::vector<std::string> killedOutbox;
    {
        BadCollector answerLost(BadCollector::Mode::StoreThenHang, collector.port());
        ChildProcess game({SS_GAME, "--headless", "--data-dir", data.string(), "--collector", answerLost.url(),
                           "--seconds", "3600", "--events", (dir / "killed.jsonl").string()},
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
    for (int run = 0; run < 10 && !outboxIds(data).empty(); ++run) {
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

// The collector named by the data directory's analytics.json; the splash's consent taken
// back from a script before the level map: those events stay on the device, for good.
TEST(AnalyticsGame, EventsSentAfterConsentIsWithdrawnNeverLeaveTheDevice) {
    TempDir dir;
    RealCollector collector(dir / "events.db", dir / "collector.log");
    std::filesystem::create_directories(dir / "data");
    platform::testing::writeFile(dir / "data" / "analytics.json", json{{"collector", collector.url()}}.dump());
    platform::testing::writeFile(dir / "refuse.script",
                                 "until-scene \"Main Menu\"\nsetting userConsent int 0\n"
                                 "call @GameManager GameManager LoadLevel \"Level Selection\"\n"
                                 "until-scene \"Level Selection\"\n");
    ASSERT_EQ(
        play(dir.path(), {"--script", (dir / "refuse.script").string(), "--events", (dir / "refused.jsonl").string()}),
        0);
    ASSERT_EQ(analyticsEvents(dir / "refused.jsonl"), 4u);  // two for the main menu, two for the level map
    // Later starts consent again (the splash does) and deliver what may go.
    for (int run = 0; run < 10 && collector.rows().size() < 2; ++run)
        ASSERT_EQ(play(dir.path(), {"--seconds", "1"}), 0);
    auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(json::parse(rows[0].params), (json{{"group_id", "MainMenu"}}));
    EXPECT_EQ(rows[1].name, "MainMenu");
    auto kept = lines(dir / "data" / platform::OutboxAnalytics::kFileName);
    ASSERT_EQ(kept.size(), 2u);
    for (auto& line : kept) EXPECT_EQ(line["consent"], false);
    EXPECT_EQ(kept[1]["event"], "CampaignSelection");
}

TEST(AnalyticsGame, AnAddressThatIsNoCollectorsIsOneLineAndTheGameGoesOn) {
    TempDir dir;
    ASSERT_EQ(play(dir.path(), {"--collector", "ftp://127.0.0.1/events", "--seconds", "10", "--events",
                                (dir / "events.jsonl").string()}),
              0);
    std::size_t said = 0;
    for (auto& e : lines(dir / "events.jsonl"))
        if (e["type"] == "log" && e["message"].get<std::string>().find("analytics:") != std::string::npos) ++said;
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(analyticsEvents(dir / "events.jsonl"), 2u);
    EXPECT_EQ(lines(dir / "data" / platform::OutboxAnalytics::kFileName).size(), 2u);
}

}  // namespace
