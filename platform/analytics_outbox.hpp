#pragma once
// The analytics client of the desktop and headless builds: every event becomes one JSON
// line in analytics-outbox.jsonl in the data directory, with its time, the session it
// belongs to and its number in that session:
//
//   {"time":"2026-05-01T10:00:00.125Z","session":"9f0c...","seq":3,"id":"9f0c...-3","consent":true,
//    "gameTime":21.5,"event":"Level","params":{"Start":"10"}}
//
// The file is written by the client's own thread, so sending costs the game a queue push.
// Where no thread can be started (the browser build has none) each event is written as it
// is sent, with the same lines, caps and checks, and delivery moves on when the frame
// thread calls pump().
// Both the queue and the file are capped: past the cap the oldest events go first. A file
// that cannot be written loses events; it never stops or slows the game.
//
// With a collector (platform/analytics_upload.hpp) the same thread also delivers the file:
// a line leaves it only once the collector has acknowledged its batch, so the outbox holds
// what is still to be delivered and, offline, fills up to its cap and drains when the
// network comes back. Only events sent while the player consented ("consent":true) are
// ever delivered; the others stay on the device until the cap pushes them out.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.hpp"
#include "platform/analytics_upload.hpp"

namespace platform {

class OutboxAnalytics final : public AnalyticsClient {
public:
    static constexpr std::size_t kDefaultMaxEvents = 10000;
    static constexpr const char* kFileName = "analytics-outbox.jsonl";

    enum class Writer { Thread, Inline };

    explicit OutboxAnalytics(std::filesystem::path dataDir, std::size_t maxEvents = kDefaultMaxEvents,
                             AnalyticsUpload upload = {}, Writer writer = Writer::Thread);
    // Writes what has been sent, runs any check still pending, gives delivery at most the
    // upload's quit grace, then stops the thread.
    ~OutboxAnalytics() override;
    OutboxAnalytics(const OutboxAnalytics&) = delete;
    OutboxAnalytics& operator=(const OutboxAnalytics&) = delete;

    // Runs on the client's thread: whether the outbox can be written.
    void checkDependencies(CheckDone done) override;

    // Blocks until every event sent before the call is in the file (or dropped). For
    // tests and tools; the game never calls it.
    void drain();

    // One turn of delivery for an outbox with no thread of its own (Writer::Inline, or no
    // thread to be had): the game calls it once a frame. It never waits on the network;
    // with a thread, or with no collector, it does nothing.
    void pump();

    const std::filesystem::path& file() const { return file_; }
    const std::string& sessionId() const { return session_; }
    // Events lost to the caps or to a file that could not be written.
    std::size_t dropped() const;
    // Events the collector has acknowledged, and deliveries that failed (tests and tools).
    std::size_t delivered() const;
    std::size_t failedDeliveries() const;
    // Blocks until `events` have been delivered or `limit` has passed; whether they were.
    bool waitDelivered(std::size_t events, std::chrono::milliseconds limit);

protected:
    void record(AnalyticsEvent event) override;

private:
    using Clock = std::chrono::steady_clock;

    struct Pending {
        AnalyticsEvent event;
        std::int64_t unixMillis = 0;
        std::uint64_t seq = 0;
        bool consent = false;
        std::optional<double> gameTime;
    };
    struct Line {
        std::string text;
        std::string id;
        bool deliver = false;  // sent with consent, and the line is whole
    };

    void run();
    // Sets up the link to the collector, if there is one and its address will do.
    void connect();

    // Writes what has been sent and answers the checks asked for: the worker's turn, or the

    // caller's where there is no worker.

    void process(const std::vector<Pending>& batch, std::vector<CheckDone>& checks);

    void writeQueued();
    void loadExisting();
    void write(const std::vector<Pending>& batch);
    bool rewrite();
    Line line(const Pending& p) const;
    // One turn of delivery; when the worker should look again.
    Clock::time_point deliver(Clock::time_point now, bool quitting);
    void delivered(const CollectorLink::Result& result, Clock::time_point now);
    bool canStart(Clock::time_point now) const;
    void wake();

    const std::filesystem::path dataDir_;
    const std::filesystem::path file_;
    const std::size_t maxEvents_;
    const std::string session_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Pending> pending_;
    std::vector<CheckDone> checks_;
    std::uint64_t sent_ = 0;       // events handed to record()
    std::uint64_t processed_ = 0;  // of those, written or dropped
    std::size_t dropped_ = 0;
    bool stop_ = false;
    bool wakePending_ = false;  // a wake-up is on its way to the worker
    std::size_t delivered_ = 0;
    std::size_t failedDeliveries_ = 0;
    bool inline_ = false;  // no worker thread: record() writes

    // The worker's own: the newest lines of the file, and whether the file must be rewritten.
    std::deque<Line> lines_;
    bool needRewrite_ = false;

    // Delivery, also the worker's own.
    const AnalyticsUpload upload_;
    std::unique_ptr<CollectorLink> link_;
    std::vector<std::string> inFlight_;  // ids of the batch under way
    int attempts_ = 0;                   // failed deliveries in a row
    Clock::time_point retryAt_{};
    std::optional<Clock::time_point> waitingSince_;  // deliverable lines held back for company
    std::optional<CollectorLink::Outcome> lastTrouble_;
    Clock::time_point nextTurn_{};  // pump()'s next look, without a worker
    std::uint64_t jitter_;

    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace platform
