#pragma once
// The analytics service's client on the device. The game hands it events and never waits
// for, reads or checks a result; whatever the client does with them happens on its side.
//
// Three shapes of event: the predefined join-group event with its group-identifier
// parameter, an event with one text parameter, and a bare event.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct AnalyticsEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;  // in the order given
    bool operator==(const AnalyticsEvent&) const = default;
};

// Outcome of the client's check of what it needs to work.
enum class DependencyStatus { Available, OutboxUnwritable, ClientStopped };
const char* dependencyStatusName(DependencyStatus status);

class AnalyticsClient {
public:
    // The service's own names for joining a group.
    static constexpr const char* kEventJoinGroup = "join_group";
    static constexpr const char* kParameterGroupId = "group_id";

    using Observer = std::function<void(const AnalyticsEvent&)>;
    using CheckDone = std::function<void(DependencyStatus)>;

    virtual ~AnalyticsClient() = default;

    // Never throw and never block on storage; safe from any thread.
    void logEvent(std::string_view name);
    void logEvent(std::string_view name, std::string_view parameter, std::string_view value);
    void joinGroup(std::string_view group) { logEvent(kEventJoinGroup, kParameterGroupId, group); }

    // Starts the check of the client's own dependencies; `done` runs once, possibly on
    // another thread, and never after the client is destroyed.
    virtual void checkDependencies(CheckDone done) = 0;

    // Sees every event as it is sent, on the sender's thread (the automation event stream).
    void setObserver(Observer observer);

protected:
    virtual void record(AnalyticsEvent event) = 0;

private:
    void send(AnalyticsEvent event);

    std::mutex observerMutex_;
    Observer observer_;
};

// Keeps events in memory, for tests.
class CapturingAnalytics final : public AnalyticsClient {
public:
    // What the dependency check reports; it completes inside checkDependencies.
    DependencyStatus status = DependencyStatus::Available;

    std::vector<AnalyticsEvent> events() const;
    void clear();
    void checkDependencies(CheckDone done) override { done(status); }

protected:
    void record(AnalyticsEvent event) override;

private:
    mutable std::mutex mutex_;
    std::vector<AnalyticsEvent> events_;
};

}  // namespace platform
