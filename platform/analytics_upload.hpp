#pragma once
// Delivery of the analytics outbox to the studio's collector, over HTTP(S): libcurl on the
// desktop, the browser's fetch in the web build.
//
// A batch is the outbox's lines, one JSON object each, POSTed as newline-delimited JSON.
// The collector answers 200 with {"received":N}, N the number of lines it took; only that
// answer takes the batch out of the outbox, so a batch whose answer is lost is sent again
// and the collector drops the repeats by each event's "id". Anything else (no connection,
// another status, a reply that is not that object or is larger than a bound, a timeout)
// keeps the batch and waits before the next try: exponentially longer each time, with
// jitter, so many devices coming back online do not arrive together.
//
// Everything here runs on the outbox's own thread; the frame thread never waits for it.
// Where there is no thread (the browser), the frame thread pumps the outbox once a frame
// and a turn never waits: start() and poll() return at once.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct AnalyticsUpload {
    static constexpr const char* kConfigFileName = "analytics.json";

    // http:// or https:// address of the collector; empty: nothing leaves the device.
    std::string collector;
    std::size_t batchEvents = 200;
    // A batch that is not full waits this long for more events, so a burst goes as one.
    double gatherSeconds = 1.0;
    double retryMinSeconds = 1.0;
    double retryMaxSeconds = 600.0;
    double requestTimeoutSeconds = 20.0;
    // What quitting may still spend on sending what is left (or on the batch under way).
    double quitGraceSeconds = 0.08;
    std::size_t maxReplyBytes = 16 * 1024;
    // Whether the player agrees to analytics being sent, asked on the sender's thread as
    // each event is sent; an event sent without it stays on the device. Null: never.
    std::function<bool()> consent;
    // The game's own clock (scaled seconds since the run began, standing still while the
    // game is paused), stamped on each event as "gameTime" so a report can tell how long a
    // mission took in play rather than on the wall; asked on the sender's thread. Null: none.
    std::function<double()> gameClock;
    // One line for each new kind of trouble, from the outbox's thread.
    std::function<void(const std::string&)> log;
};

// Why an address cannot be a collector, or nothing when it can.
std::optional<std::string> collectorAddressProblem(const std::string& address);
// The address as the log may show it: scheme, host, port and path, without a user, a
// password or a query that could carry a key.
std::string collectorAddressShown(const std::string& address);

// The studio's settings in DATA_DIR/analytics.json, e.g. {"collector":"https://..."}:
// "collector", "batchEvents", "retryMinSeconds", "retryMaxSeconds", "requestTimeoutSeconds".
// No file: the defaults (no collector). A file that cannot be used is one line on `log`
// and no collector.
AnalyticsUpload readAnalyticsUpload(const std::filesystem::path& dataDir,
                                    const std::function<void(const std::string&)>& log);

// One connection's worth of curl (or of fetch): a transfer at a time, and a wait that a
// call from any thread can cut short.
class CollectorLink {
public:
    enum class Outcome { Acknowledged, Refused, Unreachable, Malformed, TooLarge };
    struct Result {
        Outcome outcome = Outcome::Unreachable;
        std::string detail;  // for the log: the status, curl's reason, what was wrong
    };

    CollectorLink(std::string address, double timeoutSeconds, std::size_t maxReplyBytes);
    ~CollectorLink();
    CollectorLink(const CollectorLink&) = delete;
    CollectorLink& operator=(const CollectorLink&) = delete;

    // False when curl could not be set up; `problem()` says why.
    bool usable() const { return usable_; }
    const std::string& problem() const { return problem_; }

    // Posts the lines; `events` is how many the collector must say it received.
    void start(std::string body, std::size_t events);
    bool busy() const { return busy_; }
    // Moves the transfer on without waiting; its result once it has ended.
    std::optional<Result> poll();
    // Drops the transfer under way (the batch stays in the outbox).
    void abandon();

    // Sleeps until the transfer has something to do, wake() is called, or `seconds` pass.
    void wait(double seconds);
    // Safe from any thread.
    void wake();

    // What a finished transfer's answer means: only a 200 with {"received":events} takes
    // the batch.
    static Result judge(long status, const std::string& reply, std::size_t events);

private:
    struct Curl;
    std::unique_ptr<Curl> curl_;
    bool usable_ = false;
    bool busy_ = false;
    std::string problem_;
};

}  // namespace platform
