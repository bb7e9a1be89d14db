#pragma once
// The one logger: error and information levels, any number of sinks (console,
// the automation event stream, a capture for tests). Safe to call from any thread.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

const char* logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkId = int;

    SinkId addSink(Sink sink);
    void removeSink(SinkId id);

    void write(LogLevel level, std::string_view message);
    void info(std::string_view message) { write(LogLevel::Info, message); }
    void error(std::string_view message) { write(LogLevel::Error, message); }

private:
    std::mutex mutex_;
    std::vector<std::pair<SinkId, Sink>> sinks_;
    SinkId nextId_ = 1;
};

// Keeps every line written while it lives; for tests.
class LogCapture {
public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string message;
    };
    std::vector<Line> lines() const;
    bool contains(std::string_view text) const;
    void clear();

private:
    Log& log_;
    Log::SinkId id_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace engine
