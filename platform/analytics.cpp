/*
 * Hands each event to the observer, if one is set, and then to the subclass's record(), swallowing
 * exceptions from both. CapturingAnalytics is a subclass that appends events to a vector under a
 * mutex of its own.
 */
#include "platform/analytics.hpp"

namespace platform {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::OutboxUnwritable:
            return "OutboxUnwritable";
        case DependencyStatus::ClientStopped:
            return "ClientStopped";
    }
    return "Unknown";
}

void AnalyticsClient::logEvent(std::string_view name) { send({std::string(name), {}}); }

void AnalyticsClient::logEvent(std::string_view name, std::string_view parameter, std::string_view value) {
    send({std::string(name), {{std::string(parameter), std::string(value)}}});
}

void AnalyticsClient::setObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

void AnalyticsClient::send(AnalyticsEvent event) {
    // Fire and forget: nothing the client does may reach the game as a failure.
    try {
        {
            // The observer runs with this mutex held, so it must not log events or set an observer
            // itself. The scope ends before record(), which may take its own locks.
            std::lock_guard lock(observerMutex_);
            if (observer_) observer_(event);
        }
        record(std::move(event));
    } catch (...) {
    }
}

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<AnalyticsEvent> CapturingAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void CapturingAnalytics::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void CapturingAnalytics::record(AnalyticsEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

}  // namespace platform
