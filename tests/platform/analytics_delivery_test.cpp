// The analytics outbox delivered to a collector on 127.0.0.1: the real one the studio runs
// and stand-ins that fail in the ways a network does. Every wait is bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics_outbox.hpp"
#include "platform/analytics_upload.hpp"
#include "tests/platform/collector_kit.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::AnalyticsUpload;
using platform::OutboxAnalytics;
using platform::testing::BadCollector;
using platform::testing::RealCollector;
using platform::testing::TempDir;

// Log lines the client said, from its own thread.
struct Said {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

AnalyticsUpload quickUpload(const std::string& url, Said& said, bool consent = true) {
    AnalyticsUpload u;
    u.collector = url;
    u.gatherSeconds = 0.01;
    u.retryMinSeconds = 0.05;
    u.retryMaxSeconds = 0.4;
    u.requestTimeoutSeconds = 0.5;
    u.consent = [consent] { return consent; };
    u.log = [&said](const std::string& line) {
        std::lock_guard lock(said.mutex);
        said.lines.push_back(line);
    };
    return u;
}

std::vector<json> outbox(const std::filesystem::path& dir) {
    std::vector<json> out;
    std::ifstream in(dir / OutboxAnalytics::kFileName);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

void sendLevelEvents(OutboxAnalytics& client, int from, int to) {
    for (int n = from; n <= to; ++n) client.logEvent("Level", "Start", std::to_string(n));
}

TEST(AnalyticsDelivery, ABatchReachesTheCollectorOnceWithItsIdsAndLeavesTheOutbox) {
    TempDir dir;
    RealCollector collector(dir / "events.db", dir / "collector.log");
    Said said;
    std::string session;
    {
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, quickUpload(collector.url(), said));
        session = client.sessionId();
        client.joinGroup("MainMenu");
        client.logEvent("MainMenu");
        client.logEvent("Level", "Start", "10");
        ASSERT_TRUE(client.waitDelivered(3, 20s));
        EXPECT_EQ(client.failedDeliveries(), 0u);
    }
    auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::pair<std::string, json>> want = {
        {"join_group", {{"group_id", "MainMenu"}}}, {"MainMenu", json::object()}, {"Level", {{"Start", "10"}}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, session + "-" + std::to_string(i + 1));
        EXPECT_EQ(rows[i].name, want[i].first);
        EXPECT_EQ(json::parse(rows[i].params), want[i].second);
    }
    EXPECT_TRUE(outbox(dir / "data").empty());
    EXPECT_TRUE(said.all().empty());
}

TEST(AnalyticsDelivery, ACollectorThatIsDownThenUpGetsEveryEventOnceAndTheOutboxDrains) {
    TempDir dir;
    const int port = platform::testing::freeLoopbackPort();
    Said said;
    OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents,
                           quickUpload(platform::testing::eventsUrl(port), said));
    sendLevelEvents(client, 1, 20);
    client.drain();
    // Offline: the attempts fail and everything stays on the device.
    for (auto until = platform::testing::Clock::now() + 20s;
         client.failedDeliveries() < 2 && platform::testing::Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(client.failedDeliveries(), 2u);
    EXPECT_EQ(outbox(dir / "data").size(), 20u);
    EXPECT_EQ(said.all().size(), 1u) << "one line for the collector being away, not one per attempt";

    RealCollector collector(dir / "events.db", dir / "collector.log", port);
    sendLevelEvents(client, 21, 25);
    ASSERT_TRUE(client.waitDelivered(25, 30s));
    auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 25u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ids.insert(rows[i].id);
        EXPECT_EQ(json::parse(rows[i].params)["Start"], std::to_string(i + 1));
    }
    EXPECT_EQ(ids.size(), 25u);
    // The file keeps up with the acknowledgements on the client's next turn.
    for (auto until = platform::testing::Clock::now() + 10s;
         !outbox(dir / "data").empty() && platform::testing::Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(outbox(dir / "data").empty());
}

// A collector that fails: the batch stays in the outbox, the attempts back off (each wait at
// least half the doubled one before it), one log line says so, and events go on being taken
// and written at once, so the game's frames never wait for the network.
TEST(AnalyticsDelivery, ACollectorThatFailsKeepsTheBatchBacksOffAndNeverHoldsTheSender) {
    using Mode = BadCollector::Mode;
    const struct {
        Mode mode;
        const char* said;  // in the one log line
    } cases[] = {
        {Mode::Status500, "status 500"},
        {Mode::NotJson, "not {\"received\":4}"},
        {Mode::WrongCount, "not {\"received\":4}"},
        {Mode::HugeReply, "larger than"},
        {Mode::Hang, "imeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        TempDir dir;
        BadCollector bad(c.mode);
        Said said;
        AnalyticsUpload upload = quickUpload(bad.url(), said);
        upload.requestTimeoutSeconds = 0.3;
        upload.batchEvents = 4;
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, upload);
        sendLevelEvents(client, 1, 4);
        ASSERT_TRUE(bad.waitRequests(1, 20s));
        // While a request is out (and, for the hang, held unanswered), the sender goes on.
        sendLevelEvents(client, 5, 500);
        client.drain();
        EXPECT_EQ(outbox(dir / "data").size(), 500u);
        ASSERT_TRUE(bad.waitRequests(4, 30s));
        auto requests = bad.requests();
        for (std::size_t k = 1; k < 4; ++k) {
            const double gap = std::chrono::duration<double>(requests[k].at - requests[k - 1].at).count();
            const double leastBackoff = 0.5 * upload.retryMinSeconds * double(1u << (k - 1));
            EXPECT_GE(gap, leastBackoff) << "request " << k;
        }
        // The same first batch each time: nothing was taken out without an acknowledgement.
        for (auto& r : requests) EXPECT_EQ(r.body, requests[0].body);
        EXPECT_EQ(client.delivered(), 0u);
        auto lines = said.all();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    }
}

// Without a thread (the browser build), the frame pumps delivery: the same batches, ids and
// acknowledgements, a refused batch kept and tried again only after its backoff however
// often the frame pumps, and a consent-less event left on the device.
TEST(AnalyticsDelivery, WithoutAThreadTheFramePumpDeliversTheSameWay) {
    auto pumpUntil = [](OutboxAnalytics& client, auto done) {
        for (auto until = platform::testing::Clock::now() + 20s; !done() && platform::testing::Clock::now() < until;) {
            client.pump();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    TempDir dir;
    const int port = platform::testing::freeLoopbackPort();
    Said said;
    bool consent = false;
    AnalyticsUpload upload = quickUpload(platform::testing::eventsUrl(port), said);
    upload.consent = [&consent] { return consent; };
    std::string session;
    {
        BadCollector refusing(BadCollector::Mode::Status500);
        AnalyticsUpload first = upload;
        first.collector = refusing.url();
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, first,
                               OutboxAnalytics::Writer::Inline);
        session = client.sessionId();
        client.logEvent("Level", "Start", "1");  // no consent: never sent
        consent = true;
        sendLevelEvents(client, 2, 4);
        EXPECT_EQ(outbox(dir / "data").size(), 4u) << "written as sent, with no thread";
        // Pumped every millisecond, it still waits out each backoff before trying again.
        ASSERT_TRUE(pumpUntil(client, [&] { return client.failedDeliveries() >= 3; }));
        auto requests = refusing.requests();
        ASSERT_GE(requests.size(), 3u);
        EXPECT_LE(requests.size(), client.failedDeliveries() + 1);
        for (std::size_t k = 1; k < 3; ++k) {
            const double gap = std::chrono::duration<double>(requests[k].at - requests[k - 1].at).count();
            EXPECT_GE(gap, 0.5 * upload.retryMinSeconds * double(1u << (k - 1))) << "request " << k;
        }
        for (auto& r : requests) EXPECT_EQ(r.body, requests[0].body);
        EXPECT_EQ(json::parse(requests[0].body.substr(0, requests[0].body.find('\n')))["seq"], 2);
        EXPECT_EQ(client.delivered(), 0u);
        EXPECT_EQ(outbox(dir / "data").size(), 4u);
    }
    {
        RealCollector collector(dir / "events.db", dir / "collector.log", port);
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, upload,
                               OutboxAnalytics::Writer::Inline);
        sendLevelEvents(client, 5, 5);
        ASSERT_TRUE(pumpUntil(client, [&] { return client.delivered() >= 4; }));
        std::set<std::string> ids;
        for (auto& r : collector.rows()) ids.insert(r.id);
        EXPECT_EQ(ids,
                  (std::set<std::string>{session + "-2", session + "-3", session + "-4", client.sessionId() + "-1"}));
        // Only the consent-less line is left.
        ASSERT_TRUE(pumpUntil(client, [&] { return outbox(dir / "data").size() == 1; }));
        EXPECT_EQ(outbox(dir / "data")[0]["consent"], false);
    }
}

TEST(AnalyticsDelivery, OfflineTheOutboxKeepsItsCapNewestFirstAndDrainsThoseOnceBack) {
    TempDir dir;
    const int port = platform::testing::freeLoopbackPort();
    Said said;
    {
        OutboxAnalytics client(dir / "data", 5, quickUpload(platform::testing::eventsUrl(port), said));
        sendLevelEvents(client, 1, 12);
    }
    ASSERT_EQ(outbox(dir / "data").size(), 5u);
    RealCollector collector(dir / "events.db", dir / "collector.log", port);
    {
        OutboxAnalytics client(dir / "data", 5, quickUpload(collector.url(), said));
        ASSERT_TRUE(client.waitDelivered(5, 20s));
    }
    auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(json::parse(rows[i].params)["Start"], std::to_string(8 + i));
    EXPECT_TRUE(outbox(dir / "data").empty());
}

// Consent is taken as each event is sent: what was sent without it never leaves the device,
// even once the player agrees later.
TEST(AnalyticsDelivery, EventsSentWithoutConsentStayOnTheDevice) {
    TempDir dir;
    RealCollector collector(dir / "events.db", dir / "collector.log");
    Said said;
    bool consent = false;  // read on this thread only, as the game reads its store
    AnalyticsUpload upload = quickUpload(collector.url(), said);
    upload.consent = [&consent] { return consent; };
    {
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, upload);
        sendLevelEvents(client, 1, 3);
        consent = true;
        sendLevelEvents(client, 4, 5);
        consent = false;
        sendLevelEvents(client, 6, 6);
        ASSERT_TRUE(client.waitDelivered(2, 20s));
    }  // quitting sends whatever may still go: nothing more
    {
        // Nor does a later run send them.
        OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, upload);
    }
    auto rows = collector.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(json::parse(rows[0].params)["Start"], "4");
    EXPECT_EQ(json::parse(rows[1].params)["Start"], "5");
    auto kept = outbox(dir / "data");
    ASSERT_EQ(kept.size(), 4u);
    for (auto& line : kept) EXPECT_EQ(line["consent"], false);
}

// An address that is not http(s), or a settings file that cannot be used: one line, nothing
// sent, and the outbox goes on as without a collector.
TEST(AnalyticsDelivery, ABadCollectorAddressIsOneLineAndNothingIsSent) {
    for (const char* address :
         {"ftp://127.0.0.1/events", "127.0.0.1:8080", "file:///etc/passwd", "http://", "https//x"}) {
        SCOPED_TRACE(address);
        TempDir dir;
        Said said;
        {
            OutboxAnalytics client(dir / "data", OutboxAnalytics::kDefaultMaxEvents, quickUpload(address, said));
            sendLevelEvents(client, 1, 2);
        }
        EXPECT_EQ(outbox(dir / "data").size(), 2u);
        auto lines = said.all();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("nothing will be sent"), std::string::npos) << lines[0];
    }
    EXPECT_FALSE(platform::collectorAddressProblem("https://collector.example.com/events"));
    EXPECT_FALSE(platform::collectorAddressProblem("HTTP://127.0.0.1:9/events"));
    // What the log shows of an address keeps its user, password and query to itself.
    EXPECT_EQ(platform::collectorAddressShown("https://studio:s3cret@c.example:8443/events?key=abc"),
              "https://c.example:8443/events");
    EXPECT_EQ(platform::collectorAddressShown("http://127.0.0.1/e"), "http://127.0.0.1/e");
}

TEST(AnalyticsDelivery, TheSettingsFileNamesTheCollectorOrIsRefusedWithOneLine) {
    const struct {
        const char* text;
        const char* collector;  // null: refused
    } cases[] = {
        {R"({"collector":"https://c.example/events"})", "https://c.example/events"},
        {R"({"collector":"http://127.0.0.1:1/e","retryMinSeconds":0.5,"batchEvents":50})", "http://127.0.0.1:1/e"},
        {R"({"collector":"gopher://c.example"})", nullptr},
        {R"({"collector":7})", nullptr},
        {R"({"colector":"https://c.example"})", nullptr},
        {R"({"collector":"https://c.example","retryMinSeconds":-1})", nullptr},
        {R"({"collector":"https://c.example","retryMinSeconds":5,"retryMaxSeconds":1})", nullptr},
        {R"({"collector":"https://c.example","batchEvents":0})", nullptr},
        {"[1,2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        platform::testing::writeFile(dir / AnalyticsUpload::kConfigFileName, c.text);
        std::vector<std::string> lines;
        AnalyticsUpload u =
            platform::readAnalyticsUpload(dir.path(), [&](const std::string& l) { lines.push_back(l); });
        EXPECT_EQ(u.collector, c.collector ? c.collector : "");
        EXPECT_EQ(lines.size(), c.collector ? 0u : 1u);
    }
    TempDir none;
    std::vector<std::string> lines;
    EXPECT_EQ(platform::readAnalyticsUpload(none.path(), [&](const std::string& l) { lines.push_back(l); }).collector,
              "");
    EXPECT_TRUE(lines.empty());
}

}  // namespace
