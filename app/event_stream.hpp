#pragma once
// The run's observable output: one JSON object a line, each stamped with the frame
// and the unscaled time. Log lines and scene loads are turned into events here; other
// parts of the app (analytics, ads, the driver) add theirs with emit(). While it lives
// it is reachable as world.services().get<app::EventStream>().

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "engine/log.hpp"

namespace engine {
class World;
}

namespace app {

class EventStream {
public:
    EventStream(engine::World& world, std::ostream& out);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // event must be an object with a string "type"; "frame" and "time" are added.
    // Written as {"type":..,"frame":..,"time":..,<other keys in name order>}.
    void emit(const nlohmann::json& event);
    std::size_t count() const;
    // Why a line could not be written (a full disk, /dev/full), once one could not; from
    // then on nothing more is written.
    std::optional<std::string> failure() const;

private:
    engine::World& world_;
    std::ostream& out_;
    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::optional<std::string> failure_;
    engine::Log::SinkId sink_ = 0;
    std::function<void(const std::string&)> previousSceneLoaded_;
};

}  // namespace app
