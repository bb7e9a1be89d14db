/*
 * Writes what happens in a world as JSON lines on one output stream. The constructor hooks the log
 * and the scene-loaded callback, both of which feed emit(), and the destructor unhooks them in
 * reverse order. emit() puts the line together before it takes the mutex, which guards the write,
 * the count and the failure.
 */
#include "app/event_stream.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/world.hpp"

namespace app {

namespace {

// The fixed step sums to values like 0.049999999999999996; microseconds are exact enough
// and read as what a person expects (0.05).
double roundedTime(double t) { return std::round(t * 1e6) / 1e6; }

}  // namespace

EventStream::EventStream(engine::World& world, std::ostream& out) : world_(world), out_(out) {
    sink_ = world_.log().addSink([this](engine::LogLevel level, std::string_view message) {
        emit({{"type", "log"}, {"level", engine::logLevelName(level)}, {"message", std::string(message)}});
    });
    previousSceneLoaded_ = world_.onSceneLoaded;
    // The earlier handler runs after the event is written, so handlers form a chain. Whoever hooks
    // in later must unhook first, or its destructor would put this one back after the stream is
    // gone.
    world_.onSceneLoaded = [this](const std::string& name) {
        emit({{"type", "scene"}, {"name", name}});
        if (previousSceneLoaded_) previousSceneLoaded_(name);
    };
    world_.services().set<EventStream>(this);
}

EventStream::~EventStream() {
    world_.services().set<EventStream>(nullptr);
    world_.onSceneLoaded = previousSceneLoaded_;
    world_.log().removeSink(sink_);
}

void EventStream::emit(const nlohmann::json& event) {
    if (!event.is_object() || !event.contains("type") || !event["type"].is_string())
        throw std::invalid_argument("an event is an object with a string \"type\": " + event.dump());
    std::string line = "{\"type\":" + event["type"].dump();
    line += ",\"frame\":" + std::to_string(world_.time().frameCount());
    line += ",\"time\":" + nlohmann::json(roundedTime(world_.time().unscaledTotal())).dump();
    for (auto it = event.begin(); it != event.end(); ++it) {
        if (it.key() == "type" || it.key() == "frame" || it.key() == "time") continue;
        // Bytes that are not valid UTF-8, as a log message may hold, are replaced; the default
        // handler would throw.
        line += "," + nlohmann::json(it.key()).dump() + ":" +
                it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    line += "}\n";
    std::lock_guard lock(mutex_);
    if (failure_) return;
    // Cleared so that an error left by an earlier call is not reported as the reason; if it stays
    // 0, the text is "write failed".
    errno = 0;
    out_ << line;
    out_.flush();
    if (!out_) {
        failure_ = errno ? std::strerror(errno) : "write failed";
        return;
    }
    ++count_;
}

std::optional<std::string> EventStream::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::size_t EventStream::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace app
