/*
 * Covers analytics from both ends. The first tests call the game's event functions and compare
 * what the kit's recording client received; the rest run OutboxAnalytics on a temporary directory
 * and read its file back. An event logged there becomes one JSON line, written either by a thread
 * or inside the call, so with a thread the file is complete only after drain() or the client's
 * destruction. Tests that hold for both writers take theirs as a parameter, and a second client on
 * the same directory stands for a restart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "game/game_state/game_events.hpp"
#include "platform/analytics_outbox.hpp"
#include "tests/game/game_kit.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using gametest::bare;
using gametest::Events;
using gametest::GameKit;
using gametest::group;
using gametest::withParam;
using platform::testing::TempDir;
namespace ga = game::analytics;

TEST(AnalyticsEvents, EveryMomentSendsItsEventsInOrder) {
    // The expected list is compared whole, so a missing, extra or reordered event fails. The coin
    // and double-reward moments send no group event, while the others begin with one.
    struct Case {
        const char* moment;
        void (*send)(engine::World&);
        Events expected;
    };
    const Case cases[] = {
        {"main menu",
         [](engine::World& w) { ga::screenShown(w, ga::kMainMenu); },
         {group("MainMenu"), bare("MainMenu")}},
        {"character screen",
         [](engine::World& w) { ga::screenShown(w, ga::kCharacterSelection); },
         {group("CharacterSelection"), bare("CharacterSelection")}},
        {"level map",
         [](engine::World& w) { ga::screenShown(w, ga::kCampaignSelection); },
         {group("CampaignSelection"), bare("CampaignSelection")}},
        {"first mission starts",
         [](engine::World& w) { ga::missionStarted(w, 1); },
         {group("Level1Start"), withParam("Level", "Start", "1"), bare("Level1Start")}},
        {"mission index 9 starts",
         [](engine::World& w) { ga::missionStarted(w, 10); },
         {group("Level10Start"), withParam("Level", "Start", "10"), bare("Level10Start")}},
        {"mission won",
         [](engine::World& w) { ga::missionSucceeded(w, 7); },
         {group("Level7Success"), withParam("Level", "Success", "7"), bare("Level7Success")}},
        {"mission lost",
         [](engine::World& w) { ga::missionFailed(w, 12); },
         {group("Level12Fail"), withParam("Level", "Fail", "12"), bare("Level12Fail")}},
        {"health refill",
         [](engine::World& w) { ga::healthRefilled(w, 3); },
         {group("RefillEnergyLevel3"), withParam("RefillEnergyLevel", "RefillEnergyLevel", "3"),
          bare("RefillEnergyLevel3")}},
        {"500 coins",
         [](engine::World& w) { ga::coinsRewarded(w, 1); },
         {withParam("Rewarded500Coins", "Rewarded500Coins", "1"), bare("Rewarded500Coins1")}},
        {"double reward",
         [](engine::World& w) { ga::rewardDoubled(w, 5); },
         {withParam("VideoForDoubleReward", "VideoForDoubleReward", "5"), bare("VideoForDoubleReward5")}},
        {"quit",
         [](engine::World& w) { ga::gameExited(w, 1); },
         {group("GameExit1"), withParam("GameExit", "GameExit", "1"), bare("GameExit1")}},
    };
    for (const Case& c : cases) {
        // A new kit for each case, as its analytics client gathers the events of every call made
        // in it.
        GameKit k;
        c.send(k.world);
        EXPECT_EQ(k.analytics.events(), c.expected) << c.moment;
    }
    // The join-group event is the service's own, with its group-identifier parameter.
    EXPECT_EQ(group("x"), (platform::AnalyticsEvent{"join_group", {{"group_id", "x"}}}));
}

TEST(AnalyticsEvents, WithoutAClientNothingIsSentAndNothingFails) {
    GameKit k;
    // Takes the client out of the world's services only; k.analytics itself lives on, so it can
    // show that nothing arrived.
    k.world.services().set<platform::AnalyticsClient>(nullptr);
    ga::missionStarted(k.world, 1);
    ga::gameExited(k.world, 1);
    EXPECT_TRUE(k.analytics.events().empty());
}

// Doubles as a check of the format: parse throws on a line that isn't complete JSON, which fails
// the test, while a file that isn't there gives an empty list.
std::vector<nlohmann::json> outboxLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Every outbox behaviour holds for the writer thread and for the inline writer of
// platforms without threads alike.
class OutboxWriters : public ::testing::TestWithParam<platform::OutboxAnalytics::Writer> {
protected:
    static constexpr std::size_t kMax = platform::OutboxAnalytics::kDefaultMaxEvents;
};

INSTANTIATE_TEST_SUITE_P(Writers, OutboxWriters,
                         ::testing::Values(platform::OutboxAnalytics::Writer::Thread,
                                           platform::OutboxAnalytics::Writer::Inline),
                         [](const auto& info) {
                             return info.param == platform::OutboxAnalytics::Writer::Thread ? "Thread" : "Inline";
                         });

TEST(Outbox, TheInlineWriterHasTheLineInTheFileWhenTheCallReturns) {
    TempDir dir;
    // A cap of 2 for three events, so the file holds 1, 2 and 2 lines: the inline writer also
    // trims within the call. No drain() is needed in between.
    platform::OutboxAnalytics client(dir.path(), 2, {}, platform::OutboxAnalytics::Writer::Inline);
    for (int i = 0; i < 3; ++i) {
        client.logEvent("E" + std::to_string(i));
        auto lines = outboxLines(client.file());
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::min(i + 1, 2))) << "after event " << i;
        EXPECT_EQ(lines.back()["event"], "E" + std::to_string(i));
    }
    bool called = false;
    client.checkDependencies([&](platform::DependencyStatus s) {
        called = true;
        EXPECT_EQ(s, platform::DependencyStatus::Available);
    });
    // A plain bool is enough here because the inline writer calls back before checkDependencies
    // returns; with a thread the answer has to be waited for.
    EXPECT_TRUE(called);
}

TEST_P(OutboxWriters, EventsBecomeOneJsonLineEachAndSurviveARestart) {
    TempDir dir;
    std::string firstSession;
    std::vector<platform::AnalyticsEvent> seen;
    {
        platform::OutboxAnalytics client(dir.path(), kMax, {}, GetParam());
        // The vector is read only once this client is gone, so no event can still be on its way to
        // it.
        client.setObserver([&](const platform::AnalyticsEvent& e) { seen.push_back(e); });
        client.joinGroup("MainMenu");
        client.logEvent("Level", "Start", "1");
        client.logEvent("Level1Start");
        firstSession = client.sessionId();
        client.drain();
        EXPECT_EQ(outboxLines(client.file()).size(), 3u);
    }
    EXPECT_EQ(seen, (Events{group("MainMenu"), withParam("Level", "Start", "1"), bare("Level1Start")}));
    {
        // Opening the same directory again keeps the three lines, takes a new session ID and
        // starts seq at 1 again, so it takes session and seq together to tell lines apart.
        platform::OutboxAnalytics client(dir.path(), kMax, {}, GetParam());
        EXPECT_NE(client.sessionId(), firstSession);
        client.logEvent("GameExit1");
    }  // the destructor writes what was sent
    auto lines = outboxLines(dir / platform::OutboxAnalytics::kFileName);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "join_group");
    EXPECT_EQ(lines[0]["params"], (nlohmann::json{{"group_id", "MainMenu"}}));
    EXPECT_EQ(lines[1]["event"], "Level");
    EXPECT_EQ(lines[1]["params"], (nlohmann::json{{"Start", "1"}}));
    EXPECT_EQ(lines[2]["params"], nlohmann::json::object());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["session"], firstSession);
        EXPECT_EQ(lines[i]["seq"], i + 1);
    }
    EXPECT_EQ(lines[3]["event"], "GameExit1");
    EXPECT_NE(lines[3]["session"], firstSession);
    EXPECT_EQ(lines[3]["seq"], 1);
    // 2026-05-01T10:00:00.125Z
    std::string time = lines[3]["time"];
    // Ten characters of date, the T, twelve of time down to the millisecond and the Z make 24.
    EXPECT_EQ(time.size(), 24u);
    EXPECT_EQ(time.back(), 'Z');
}

TEST_P(OutboxWriters, TheCapDropsTheOldestEventsFirstAlsoAcrossARestart) {
    TempDir dir;
    {
        platform::OutboxAnalytics client(dir.path(), 5, {}, GetParam());
        // Seven events against a cap of 5: E0 and E1 go.
        for (int i = 0; i < 7; ++i) client.logEvent("E" + std::to_string(i));
    }
    // Called only between clients, when a destructor has finished the file.
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& l : outboxLines(dir / platform::OutboxAnalytics::kFileName)) out.push_back(l["event"]);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"E2", "E3", "E4", "E5", "E6"}));
    {
        // A smaller cap next time trims what is already there.
        platform::OutboxAnalytics client(dir.path(), 3, {}, GetParam());
        // Five old lines and F0 make six against a cap of 3, so E2, E3 and E4 go.
        client.logEvent("F0");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"E5", "E6", "F0"}));
}

TEST_P(OutboxWriters, ALineCutShortByACrashIsDroppedRatherThanJoinedToTheNext) {
    TempDir dir;
    // The second line has no closing newline, as if writing had stopped midway. Appending straight
    // after it would run New into Cut on one line, which outboxLines could not parse.
    platform::testing::writeFile(dir / platform::OutboxAnalytics::kFileName,
                                 "{\"event\":\"Old\",\"params\":{}}\n{\"event\":\"Cut");
    {
        platform::OutboxAnalytics client(dir.path(), kMax, {}, GetParam());
        client.logEvent("New");
    }
    auto lines = outboxLines(dir / platform::OutboxAnalytics::kFileName);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "Old");
    EXPECT_EQ(lines[1]["event"], "New");
}

TEST_P(OutboxWriters, AnUnwritableOutboxLosesEventsWithoutFailingAndReportsItsStatus) {
    TempDir dir;
    // A file where the data directory should be: nothing can be written below it.
    platform::testing::writeFile(dir / "blocked", "");
    platform::OutboxAnalytics client(dir / "blocked", kMax, {}, GetParam());
    client.logEvent("Level1Start");
    // The failed write may happen on the writer thread, so the count of dropped events is settled
    // only after this.
    client.drain();
    EXPECT_EQ(client.dropped(), 1u);
    // The callback may run on the writer thread; get() blocks until it has set the value. It has
    // to come just once, as a second set_value would throw.
    std::promise<platform::DependencyStatus> status;
    client.checkDependencies([&](platform::DependencyStatus s) { status.set_value(s); });
    EXPECT_EQ(status.get_future().get(), platform::DependencyStatus::OutboxUnwritable);

    // The same question on a writable directory, to show that the status follows the directory.
    TempDir fine;
    platform::OutboxAnalytics ok(fine.path(), kMax, {}, GetParam());
    std::promise<platform::DependencyStatus> okStatus;
    ok.checkDependencies([&](platform::DependencyStatus s) { okStatus.set_value(s); });
    EXPECT_EQ(okStatus.get_future().get(), platform::DependencyStatus::Available);
}

}  // namespace
