/*
 * Keeps events as JSON lines in a bounded file and, given a usable collector, sends them in
 * batches, removing a line once its batch is acknowledged. record() stamps and queues an event; a
 * worker thread, or the caller in inline mode, turns the queue into lines, writes them and drives
 * the link. The lines, the batch in flight and the retry state belong to whoever does that work,
 * while the queue, the waiting checks and the counters are shared under mutex_. In inline mode
 * sending advances through pump().
 */
#include "platform/analytics_outbox.hpp"

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <unordered_set>
#include <sstream>

namespace platform {

namespace {

// Four random words give 32 hex digits, each word lowest digit first: 0x1a comes out as a1000000.
std::string newSessionId() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = rd();
        for (int k = 0; k < 8; ++k, v >>= 4) id += kHex[v & 0xf];
    }
    return id;
}

// strftime has no milliseconds, so they are added after it: 1500 gives 1970-01-01T00:00:01.500Z.
std::string isoTime(std::int64_t unixMillis) {
    std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(unixMillis % 1000));
    return out;
}

}  // namespace

// A limit of 0 is raised to 1. The jitter seed has its lowest bit set because the xorshift in
// delivered() would stay at zero if it started there.
OutboxAnalytics::OutboxAnalytics(std::filesystem::path dataDir, std::size_t maxEvents, AnalyticsUpload upload,
                                 Writer writer)
    : dataDir_(std::move(dataDir)),
      file_(dataDir_ / kFileName),
      maxEvents_(maxEvents > 0 ? maxEvents : 1),
      session_(newSessionId()),
      upload_(std::move(upload)),
      jitter_(std::random_device{}() | 1) {
    if (writer == Writer::Thread) {
        try {
            worker_ = std::thread([this] {
                // Comes first because run() chooses how to sleep by whether link_ is set.
                connect();
                run();
            });
            return;
        } catch (const std::system_error&) {
            // No threads on this platform: fall through to writing on the caller's.
        }
    }
    inline_ = true;
    try {
        loadExisting();
    } catch (...) {
        // Memory may not match the file now, so the next write replaces the file instead of
        // appending.
        needRewrite_ = true;
    }
    connect();
}

// Without a link, events are still written to the file but none are sent. This runs once, so a
// refused address holds for the whole run.
void OutboxAnalytics::connect() {
    if (upload_.collector.empty()) return;
    if (auto why = collectorAddressProblem(upload_.collector)) {
        if (upload_.log) upload_.log("analytics: nothing will be sent: " + *why);
        return;
    }
    auto link =
        std::make_unique<CollectorLink>(upload_.collector, upload_.requestTimeoutSeconds, upload_.maxReplyBytes);
    if (link->usable()) {
        // Other threads read link_ in record() and wake(), so it is set under the mutex.
        std::lock_guard lock(mutex_);
        link_ = std::move(link);
    } else if (upload_.log) {
        upload_.log("analytics: nothing will be sent: " + link->problem());
    }
}

// One delivery turn on the caller's thread, the inline counterpart of the second half of run()'s
// loop.
void OutboxAnalytics::pump() {
    if (!inline_ || !link_) return;
    const auto now = Clock::now();
    // Between turns a frame costs one comparison; a transfer under way, one look at it.
    if (!link_->busy() && now < nextTurn_) return;
    try {
        nextTurn_ = deliver(now, false);
    } catch (...) {
        // The batch's lines are still in lines_, so dropping the transfer loses nothing and a
        // later turn picks them again.
        link_->abandon();
        inFlight_.clear();
        nextTurn_ = now + std::chrono::seconds(1);
    }
    try {
        write({});  // acknowledged lines leave the file now
    } catch (...) {
        needRewrite_ = true;
    }
}

OutboxAnalytics::~OutboxAnalytics() {
    if (inline_) {
        // Every event was written as it was sent; a batch under way is sent again next run.
        if (link_) link_->abandon();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker can't test its wait condition and then miss the
        // change. The scope must end before wake(), which takes the same mutex.
        stop_ = true;
    }
    wake();
    // The worker first writes what is queued and, with a link, may go on sending for up to
    // quitGraceSeconds.
    worker_.join();
}

void OutboxAnalytics::wake() {
    // Under the mutex: the worker sets link_ under it, and may be asleep in either wait.
    std::lock_guard lock(mutex_);
    if (link_) link_->wake();
    wake_.notify_one();
}

void OutboxAnalytics::record(AnalyticsEvent event) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Consent is taken as the event happens, not when it is sent. If the callback throws, it stays
    // false and the event is kept but not sent.
    bool consent = false;
    std::optional<double> gameTime;
    try {
        if (upload_.consent) consent = upload_.consent();
        if (upload_.gameClock) gameTime = upload_.gameClock();
    } catch (...) {
    }
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= maxEvents_) {
            // The disk is not keeping up: the oldest waiting event goes first, as in the file.
            pending_.pop_front();
            // A discarded event counts as processed, or drain() would wait for ever for processed_
            // to reach sent_.
            ++processed_;
            ++dropped_;
        }
        // Numbering under the mutex keeps sequence numbers in queue order.
        pending_.push_back({std::move(event), ms, ++sent_, consent, gameTime});
        // One wake-up per turn of the worker, however many events arrive meanwhile.
        if (!inline_ && !wakePending_) {
            wakePending_ = true;
            if (link_) link_->wake();
            wake_.notify_one();
        }
    }
    if (inline_) {
        writeQueued();
        nextTurn_ = {};  // the next pump looks at the new line
    }
}

// In inline mode done runs before this returns; otherwise the worker runs it after its next write.
void OutboxAnalytics::checkDependencies(CheckDone done) {
    {
        std::lock_guard lock(mutex_);
        checks_.push_back(std::move(done));
    }
    if (inline_)
        writeQueued();
    else
        wake();
}

void OutboxAnalytics::writeQueued() {
    std::vector<Pending> batch;
    std::vector<CheckDone> checks;
    {
        // The queue is moved out under the mutex and worked on without it, so slow file access
        // doesn't hold up record().
        std::lock_guard lock(mutex_);
        batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
        pending_.clear();
        checks.swap(checks_);
    }
    process(batch, checks);
}

void OutboxAnalytics::process(const std::vector<Pending>& batch, std::vector<CheckDone>& checks) {
    try {
        write(batch);
    } catch (...) {
        needRewrite_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        // Counted even when the write failed, so drain() means handled, not necessarily on disk.
        processed_ += batch.size();
    }
    done_.notify_all();
    for (auto& done : checks) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir_, ec);
        // Opening for append tests write access without touching the content, and creates the file
        // if there is none.
        bool writable = static_cast<bool>(std::ofstream(file_, std::ios::binary | std::ios::app));
        // Each check has its own try, so one that throws doesn't keep the rest from running.
        try {
            done(writable ? DependencyStatus::Available : DependencyStatus::OutboxUnwritable);
        } catch (...) {
        }
    }
}

void OutboxAnalytics::drain() {
    std::unique_lock lock(mutex_);
    // Fixed on entry, so events sent during the wait don't prolong it.
    std::uint64_t target = sent_;
    done_.wait(lock, [&] { return processed_ >= target; });
}

std::size_t OutboxAnalytics::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t OutboxAnalytics::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::size_t OutboxAnalytics::failedDeliveries() const {
    std::lock_guard lock(mutex_);
    return failedDeliveries_;
}

// The number is a running total for this object, not counted from the call; false means the limit
// passed first.
bool OutboxAnalytics::waitDelivered(std::size_t events, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, limit, [&] { return delivered_ >= events; });
}

OutboxAnalytics::Line OutboxAnalytics::line(const Pending& p) const {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // A parameter name given twice keeps its last value.
    for (auto& [k, v] : p.event.params) params[k] = v;
    // The id is stored in the line, so a batch sent again, even by a later run, carries the same
    // ids.
    std::string id = session_ + "-" + std::to_string(p.seq);
    nlohmann::ordered_json j;
    j["time"] = isoTime(p.unixMillis);
    j["session"] = session_;
    j["seq"] = p.seq;
    j["id"] = id;
    j["consent"] = p.consent;
    // JSON has no NaN or infinity, so such a time is left out; others are rounded to milliseconds,
    // 12.34567 to 12.346.
    if (p.gameTime && std::isfinite(*p.gameTime)) j["gameTime"] = std::round(*p.gameTime * 1000.0) / 1000.0;
    j["event"] = p.event.name;
    j["params"] = std::move(params);
    // Without indentation, and with line breaks in strings escaped, an event stays on one line.
    // Invalid UTF-8 is replaced, where the default handler would throw and lose the batch.
    return {j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(id), p.consent};
}

void OutboxAnalytics::loadExisting() {
    std::ifstream in(file_, std::ios::binary);
    // A file that can't be opened, as on a first run, leaves the list empty.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            // A line cut short by a crash would run into the next one: drop it.
            needRewrite_ = true;
            break;
        }
        if (end > start) {
            Line l{all.substr(start, end - start), {}, false};
            // Lines of older runs are delivered only if they say they may be, and with their id.
            nlohmann::json j = nlohmann::json::parse(l.text, nullptr, false);
            // Text that doesn't parse yields a value that is no object, so the line is kept but
            // not sent. Consent must be the boolean true; 1 or a string doesn't match.
            if (j.is_object() && j.contains("consent") && j["consent"] == true && j.contains("id") &&
                j["id"].is_string()) {
                l.id = j["id"].get<std::string>();
                l.deliver = !l.id.empty();
            }
            lines_.push_back(std::move(l));
        }
        start = end + 1;
    }
    // The limit may be lower than when the file was written; the oldest lines go.
    while (lines_.size() > maxEvents_) {
        lines_.pop_front();
        needRewrite_ = true;
    }
}

// Writing a second file and renaming it over the first means a crash midway leaves the old content
// whole.
bool OutboxAnalytics::rewrite() {
    std::filesystem::path tmp = file_;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (auto& l : lines_) out << l.text << '\n';
        out.flush();
        // Checked after the flush, so a full disk is noticed before the old file is replaced.
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file_, ec);
    return !ec;
}

void OutboxAnalytics::write(const std::vector<Pending>& batch) {
    if (batch.empty() && !needRewrite_) return;
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    std::vector<Line> fresh;
    fresh.reserve(batch.size());
    // All lines are built before lines_ changes, so an exception here leaves the memory copy as it
    // was.
    for (auto& p : batch) fresh.push_back(line(p));
    for (auto& l : fresh) {
        lines_.push_back(l);
        // With a limit of 3 and a, b, c held, a new d pushes out a. Appending can't remove a from
        // the file, so it must be rewritten.
        if (lines_.size() > maxEvents_) {
            lines_.pop_front();
            needRewrite_ = true;
        }
    }
    bool ok;
    // lines_ already includes the fresh lines, so a rewrite saves them too and no append follows.
    if (needRewrite_) {
        ok = rewrite();
    } else {
        std::ofstream out(file_, std::ios::binary | std::ios::app);
        for (auto& l : fresh) out << l.text << '\n';
        out.flush();
        ok = static_cast<bool>(out);
    }
    // A failed write leaves the file behind the memory copy; the next write starts over from it.
    needRewrite_ = !ok;
    if (!ok) {
        std::lock_guard lock(mutex_);
        dropped_ += batch.size();
    }
}

// Leaves out the gathering time, because run() asks this while stopping, when deliver() doesn't
// gather.
bool OutboxAnalytics::canStart(Clock::time_point now) const {
    if (link_->busy() || now < retryAt_) return false;
    return std::any_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.deliver; });
}

// Does one turn and returns when to look again: it takes the result of a running transfer,
// respects the retry time, then starts a batch if enough has gathered. Quitting skips the
// gathering but not the retry time.
OutboxAnalytics::Clock::time_point OutboxAnalytics::deliver(Clock::time_point now, bool quitting) {
    using std::chrono::duration_cast;
    auto after = [&](double seconds) {
        return now + duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    // Success sets retryAt_ to now, so the next batch can start in this same turn.
    if (link_->busy())
        if (auto result = link_->poll()) delivered(*result, now);
    if (link_->busy()) return after(1.0);  // curl's own sockets and timeouts wake the wait sooner
    if (now < retryAt_) return retryAt_;

    std::size_t ready = 0;
    for (auto& l : lines_) ready += l.deliver ? 1 : 0;
    // Lines without consent may remain, but they start no transfer. The minute is an upper bound,
    // as a new event cuts it short.
    if (ready == 0) {
        waitingSince_.reset();
        return after(60.0);
    }
    // Set by the first ready line and not moved by later ones, so a steady trickle can't put off
    // sending.
    if (!waitingSince_) waitingSince_ = now;
    const auto gathered =
        *waitingSince_ + duration_cast<Clock::duration>(std::chrono::duration<double>(upload_.gatherSeconds));
    // With batchEvents 20 and gatherSeconds 10, five lines wait until ten seconds after the first
    // was seen, while twenty go at once.
    if (ready < upload_.batchEvents && !quitting && now < gathered) return gathered;

    std::string body;
    inFlight_.clear();
    // Oldest first; the lines stay in lines_ until the collector acknowledges them.
    for (auto& l : lines_) {
        if (!l.deliver) continue;
        body += l.text;
        body += '\n';
        inFlight_.push_back(l.id);
        if (inFlight_.size() >= upload_.batchEvents) break;
    }
    // If lines are left over, the old start time stays, so they don't begin a fresh wait.
    if (inFlight_.size() == ready) waitingSince_.reset();
    link_->start(std::move(body), inFlight_.size());
    // A transfer that never began counts as a failed delivery, so it backs off too instead of
    // being tried again at once.
    if (!link_->busy()) {
        delivered({CollectorLink::Outcome::Unreachable, "curl could not start a transfer"}, now);
        return retryAt_;
    }
    return now;  // look again at once: the transfer has only just begun
}

void OutboxAnalytics::delivered(const CollectorLink::Result& result, Clock::time_point now) {
    using Outcome = CollectorLink::Outcome;
    if (result.outcome == Outcome::Acknowledged) {
        // Matched by id, not position, because the limit may have pushed lines off the front while
        // the batch was travelling.
        std::unordered_set<std::string> done(inFlight_.begin(), inFlight_.end());
        const std::size_t before = lines_.size();
        std::erase_if(lines_, [&](const Line& l) { return l.deliver && done.count(l.id); });
        // The file still holds the removed lines; this makes the write({}) that follows a delivery
        // turn rewrite it.
        needRewrite_ = needRewrite_ || lines_.size() != before;
        attempts_ = 0;
        retryAt_ = now;
        if (lastTrouble_ && upload_.log) upload_.log("analytics: the collector takes events again");
        lastTrouble_.reset();
        std::lock_guard lock(mutex_);
        delivered_ += inFlight_.size();
    } else {
        // Exponential backoff with jitter: half the doubled wait is fixed, half is random.
        const double wait =
            std::min(upload_.retryMaxSeconds, upload_.retryMinSeconds * std::pow(2.0, std::min(attempts_, 40)));
        // One xorshift step, scaled to u from 0 up to but not including 1. With retryMinSeconds 2
        // and a maximum above 8, the third failure in a row has attempts_ 2 and wait 8, so the
        // retry comes 4 to 8 seconds later.
        jitter_ ^= jitter_ << 13, jitter_ ^= jitter_ >> 7, jitter_ ^= jitter_ << 17;
        const double u = static_cast<double>(jitter_ >> 11) / static_cast<double>(1ull << 53);
        retryAt_ =
            now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait * (0.5 + 0.5 * u)));
        ++attempts_;
        // Logged when the kind of failure changes, so a long outage doesn't repeat the same line.
        if (lastTrouble_ != result.outcome && upload_.log)
            upload_.log("analytics: " + collectorAddressShown(upload_.collector) + " did not take " +
                        std::to_string(inFlight_.size()) + " events (" + result.detail +
                        "); they stay in the outbox and are sent again later");
        lastTrouble_ = result.outcome;
        std::lock_guard lock(mutex_);
        ++failedDeliveries_;
    }
    // Cleared last, since the counts above read its size.
    inFlight_.clear();
    done_.notify_all();
}

// The worker's loop: each turn takes the queue, writes it, gives the link a turn and sleeps.
void OutboxAnalytics::run() {
    try {
        loadExisting();
    } catch (...) {
        needRewrite_ = true;
    }
    std::optional<Clock::time_point> quitBy;
    for (;;) {
        std::vector<Pending> batch;
        std::vector<CheckDone> checks;
        bool stopping;
        {
            std::unique_lock lock(mutex_);
            // With a link the sleep is at the end of the turn instead, where its sockets can end
            // it as well.
            if (!link_) wake_.wait(lock, [&] { return stop_ || !pending_.empty() || !checks_.empty(); });
            batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
            pending_.clear();
            checks.swap(checks_);
            // Read under the same lock as the queue, so a stopping turn holds everything queued
            // before the stop.
            stopping = stop_;
            // Reset as the queue is taken, so the next event asks for a wake-up again.
            wakePending_ = false;
        }
        process(batch, checks);
        bool finished = stopping;
        if (link_) {
            const auto now = Clock::now();
            // Set on the first stopping turn alone, so later turns don't extend the grace.
            if (stopping && !quitBy)
                quitBy = now + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(upload_.quitGraceSeconds));
            const auto deliverTurn = [&]() -> Clock::time_point {
                try {
                    return deliver(now, stopping);
                } catch (...) {
                    link_->abandon();
                    inFlight_.clear();
                    return now + std::chrono::seconds(1);
                }
            };
            Clock::time_point next = deliverTurn();
            try {
                write({});  // acknowledged lines leave the file now, not at the next event
            } catch (...) {
                needRewrite_ = true;
            }
            if (stopping) {
                const auto later = Clock::now();
                // Stops at the deadline, or earlier when nothing is under way and nothing can
                // start; a batch still in its retry wait is left for the next run.
                finished = later >= *quitBy || (!link_->busy() && !canStart(later));
                if (finished) {
                    link_->abandon();  // whatever is under way is sent again by the next run
                } else {
                    next = std::min(next, *quitBy);
                }
            }
            if (!finished) {
                const double seconds = std::chrono::duration<double>(next - Clock::now()).count();
                if (seconds > 0) link_->wait(seconds);
            }
        }
        if (finished) {
            std::lock_guard lock(mutex_);
            // Events or checks that arrived during this turn get another one, so drain() or a
            // check isn't left waiting.
            if (pending_.empty() && checks_.empty()) break;
        }
    }
}

}  // namespace platform
