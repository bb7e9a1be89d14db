/*
 * Fans each log line out to the registered sinks. One mutex guards both the list and the calls.
 * LogCapture registers as a sink and copies lines under a mutex of its own.
 */
#include "engine/log.hpp"

#include <algorithm>

namespace engine {

const char* logLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

Log::SinkId Log::addSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sinks_.emplace_back(nextId_, std::move(sink));
    return nextId_++;
}

void Log::removeSink(SinkId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

// Sinks run under the lock, so a sink must not call back into this Log.
void Log::write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    for (auto& [id, sink] : sinks_) sink(level, message);
}

LogCapture::LogCapture(Log& log) : log_(log) {
    id_ = log_.addSink([this](LogLevel level, std::string_view message) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(message)});
    });
}

// The sink captures this; removeSink waits for a running write, so no line arrives once the
// members go.
LogCapture::~LogCapture() { log_.removeSink(id_); }

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.message.find(text) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
