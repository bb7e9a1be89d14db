#pragma once
// A world on the shipped content with every service the game reaches, in memory: the
// settings store, a capturing analytics client, a recording device, the simulated ad
// network (its calls noted) and the silent audio system. Frames step a fixed 1/8 s, so
// times add up exactly.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"
#include "tests/game/analytics_events.hpp"
#include "tests/engine/probe.hpp"

namespace gametest {

using analytics::bare;
using analytics::Events;
using analytics::group;
using analytics::withParam;

struct GameKit {
    static constexpr double kStep = 0.125;

    // contentDir: the shipped content unless a test brings scenes of its own.
    explicit GameKit(platform::SettingsStore* storeOverride = nullptr, const std::string& contentDir = SS_CONTENT_DIR);
    ~GameKit();

    void frames(int n) { t.frames(n, kStep); }
    void advance(double seconds) { frames(static_cast<int>(seconds / kStep + 0.5)); }
    // Loads the splash scene and runs its first frame.
    void start();
    // Starts and stays in the splash: its timed move to the main menu is called off.
    void startAndStay();
    // A manager built in code with its overlay canvas (loading panel, block panel).
    game::GameManager& makeManager();

    game::GameManager& manager();
    engine::SceneObject& at(const std::string& path);
    bool loadingShown();
    std::vector<std::string> adCallNames() const;
    std::vector<std::string> errorLines() const;

    platform::MemorySettingsStore memoryStore;
    platform::SettingsStore& store;
    platform::CapturingAnalytics analytics;
    testkit::TestWorld t;
    engine::World& world = t.world;
    engine::LogCapture logs{world.log()};
    platform::RecordingDevice device{world.log()};
    platform::SimulatedAdNetwork ads{[this] { return world.time().unscaledTotal(); }};
    engine::audio::AudioSystem audio{world};
    std::vector<nlohmann::json> adCalls;  // {"call": ..., "args": [...]}
};

}  // namespace gametest
