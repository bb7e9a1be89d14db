#include "platform/analytics_outbox.hpp"

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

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

OutboxAnalytics::OutboxAnalytics(std::filesystem::path dataDir, std::size_t maxEvents, Writer writer)
    : dataDir_(std::move(dataDir)),
      file_(dataDir_ / kFileName),
      maxEvents_(maxEvents > 0 ? maxEvents : 1),
      session_(newSessionId()) {
    if (writer == Writer::Thread) {
        try {
            worker_ = std::thread([this] { run(); });
            return;
        } catch (const std::system_error&) {
            // No threads on this platform: fall through to writing on the caller's.
        }
    }
    inline_ = true;
    try {
        loadExisting();
    } catch (...) {
        needRewrite_ = true;
    }
}

OutboxAnalytics::~OutboxAnalytics() {
    if (inline_) return;  // every event was written as it was sent
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void OutboxAnalytics::record(AnalyticsEvent event) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= maxEvents_) {
            // The disk is not keeping up: the oldest waiting event goes first, as in the file.
            pending_.pop_front();
            ++processed_;
            ++dropped_;
        }
        pending_.push_back({std::move(event), ms, ++sent_});
    }
    if (inline_)
        writeQueued();
    else
        wake_.notify_one();
}

void OutboxAnalytics::checkDependencies(CheckDone done) {
    {
        std::lock_guard lock(mutex_);
        checks_.push_back(std::move(done));
    }
    if (inline_)
        writeQueued();
    else
        wake_.notify_one();
}

void OutboxAnalytics::writeQueued() {
    std::vector<Pending> batch;
    std::vector<CheckDone> checks;
    {
        std::lock_guard lock(mutex_);
        batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
        pending_.clear();
        checks.swap(checks_);
    }
    process(batch, checks);
}

void OutboxAnalytics::drain() {
    std::unique_lock lock(mutex_);
    std::uint64_t target = sent_;
    done_.wait(lock, [&] { return processed_ >= target; });
}

std::size_t OutboxAnalytics::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string OutboxAnalytics::line(const Pending& p) const {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (auto& [k, v] : p.event.params) params[k] = v;
    nlohmann::ordered_json j;
    j["time"] = isoTime(p.unixMillis);
    j["session"] = session_;
    j["seq"] = p.seq;
    j["event"] = p.event.name;
    j["params"] = std::move(params);
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void OutboxAnalytics::loadExisting() {
    std::ifstream in(file_, std::ios::binary);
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
        if (end > start) lines_.emplace_back(all, start, end - start);
        start = end + 1;
    }
    while (lines_.size() > maxEvents_) {
        lines_.pop_front();
        needRewrite_ = true;
    }
}

bool OutboxAnalytics::rewrite() {
    std::filesystem::path tmp = file_;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (auto& l : lines_) out << l << '\n';
        out.flush();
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
    std::vector<std::string> fresh;
    fresh.reserve(batch.size());
    for (auto& p : batch) fresh.push_back(line(p));
    for (auto& l : fresh) {
        lines_.push_back(l);
        if (lines_.size() > maxEvents_) {
            lines_.pop_front();
            needRewrite_ = true;
        }
    }
    bool ok;
    if (needRewrite_) {
        ok = rewrite();
    } else {
        std::ofstream out(file_, std::ios::binary | std::ios::app);
        for (auto& l : fresh) out << l << '\n';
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

void OutboxAnalytics::process(const std::vector<Pending>& batch, std::vector<CheckDone>& checks) {
    try {
        write(batch);
    } catch (...) {
        needRewrite_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        processed_ += batch.size();
    }
    done_.notify_all();
    for (auto& done : checks) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir_, ec);
        bool writable = static_cast<bool>(std::ofstream(file_, std::ios::binary | std::ios::app));
        try {
            done(writable ? DependencyStatus::Available : DependencyStatus::OutboxUnwritable);
        } catch (...) {
        }
    }
}

void OutboxAnalytics::run() {
    try {
        loadExisting();
    } catch (...) {
        needRewrite_ = true;
    }
    for (;;) {
        std::vector<Pending> batch;
        std::vector<CheckDone> checks;
        bool stopping;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !pending_.empty() || !checks_.empty(); });
            batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
            pending_.clear();
            checks.swap(checks_);
            stopping = stop_;
        }
        process(batch, checks);
        if (stopping) {
            std::lock_guard lock(mutex_);
            if (pending_.empty() && checks_.empty()) break;
        }
    }
}

}  // namespace platform
