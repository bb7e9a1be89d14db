#pragma once
// The services the game reaches beyond the store and the device: the audio system, the
// analytics client (its outbox in the data directory) and the simulated ad network. Each
// is the world's service while this lives, and reports to the event stream:
//   {"type":"analytics","event":NAME,"params":{...}}   every analytics event as it is sent
//   {"type":"ad","call":NAME,"args":[...]}            every call into the ad service
//   {"type":"rumble","cause":C,"strength":S,"seconds":T}  every rumble the game asks for
// Create it after the world and the stream; the scene must be cleared before it goes.
//
// Automation: the `ad` command drives the network, and the state event gains
// listenerVolume / listenerPaused from the audio system, "gameManager" (the game-state
// object's fields) and "ads" (what the network holds), the last two only when present.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/automation.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/haptics.hpp"
#include "engine/world.hpp"
#include "platform/ads.hpp"
#include "platform/analytics_outbox.hpp"
#include "platform/settings_store.hpp"

namespace app {

class EventStream;

// The game's rumbles: each one reported to the event stream, and played on the device's
// motors when a window has given it a way (headless runs have none).
class HapticsOutput final : public engine::Haptics {
public:
    explicit HapticsOutput(EventStream& events) : events_(events) {}
    void rumble(std::string_view cause, float strength, float seconds) override;
    std::function<void(float strength, float seconds)> device;

private:
    EventStream& events_;
};

class GameServices {
public:
    // Without an audio backend, the silent one (headless runs keep to the clock).
    GameServices(engine::World& world, EventStream& events, const std::filesystem::path& dataDir,
                 platform::AnalyticsUpload upload = {},
                 std::unique_ptr<engine::audio::AudioBackend> audioBackend = nullptr);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    engine::audio::AudioSystem audio;
    platform::OutboxAnalytics analytics;
    platform::SimulatedAdNetwork ads;
    HapticsOutput haptics;

private:
    // Moves the analytics delivery on once a frame where the outbox has no thread (the browser).
    struct AnalyticsPump final : engine::System {
        explicit AnalyticsPump(platform::OutboxAnalytics& a) : analytics(a) {}
        void animate() override { analytics.pump(); }
        platform::OutboxAnalytics& analytics;
    };

    engine::World& world_;
    AnalyticsPump pump_{analytics};
};

// Delivery of the analytics outbox: the collector of --collector, else of the data
// directory's analytics.json; consent from the store's "userConsent"; the game's clock.
platform::AnalyticsUpload analyticsUpload(const std::filesystem::path& dataDir,
                                          const std::optional<std::string>& collector, engine::World& world,
                                          platform::SettingsStore& store);

// `ad rewarded available|unavailable`, `ad earn`, `ad close`.
void addAdCommands(CommandTable& table);
// The state event's "listener" (from the audio system) and "game" (the game-state object
// and the ad network) contributors.
void addGameStateContributors(Automation& automation);

}  // namespace app
