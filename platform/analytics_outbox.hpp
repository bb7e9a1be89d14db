#pragma once
// The analytics client of the desktop and headless builds: every event becomes one JSON
// line in analytics-outbox.jsonl in the data directory, with its time, the session it
// belongs to and its number in that session:
//
//   {"time":"2026-05-01T10:00:00.125Z","session":"9f0c...","seq":3,"event":"Level","params":{"Start":"10"}}
//
// The file is written by the client's own thread, so sending costs the game a queue push.
// Where no thread can be started (the browser build has none) each event is written as it
// is sent, with the same lines, caps and checks.
// Both the queue and the file are capped: past the cap the oldest events go first. A file
// that cannot be written loses events; it never stops or slows the game.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.hpp"

namespace platform {

class OutboxAnalytics final : public AnalyticsClient {
public:
    static constexpr std::size_t kDefaultMaxEvents = 10000;
    static constexpr const char* kFileName = "analytics-outbox.jsonl";

    enum class Writer { Thread, Inline };

    explicit OutboxAnalytics(std::filesystem::path dataDir, std::size_t maxEvents = kDefaultMaxEvents,
                             Writer writer = Writer::Thread);
    // Writes what has been sent, runs any check still pending, then stops the thread.
    ~OutboxAnalytics() override;
    OutboxAnalytics(const OutboxAnalytics&) = delete;
    OutboxAnalytics& operator=(const OutboxAnalytics&) = delete;

    // Runs on the client's thread: whether the outbox can be written.
    void checkDependencies(CheckDone done) override;

    // Blocks until every event sent before the call is in the file (or dropped). For
    // tests and tools; the game never calls it.
    void drain();

    const std::filesystem::path& file() const { return file_; }
    const std::string& sessionId() const { return session_; }
    // Events lost to the caps or to a file that could not be written.
    std::size_t dropped() const;

protected:
    void record(AnalyticsEvent event) override;

private:
    struct Pending {
        AnalyticsEvent event;
        std::int64_t unixMillis = 0;
        std::uint64_t seq = 0;
    };

    void run();
    // One round of the writer: the batch and the checks taken off the queue.
    void process(const std::vector<Pending>& batch, std::vector<CheckDone>& checks);
    // Without a thread: writes what is queued, on the caller's thread.
    void writeQueued();
    void loadExisting();
    void write(const std::vector<Pending>& batch);
    bool rewrite();
    std::string line(const Pending& p) const;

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
    bool inline_ = false;  // no writer thread: record() writes

    // The worker's own: the newest lines of the file, and whether the file must be rewritten.
    std::deque<std::string> lines_;
    bool needRewrite_ = false;

    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace platform
