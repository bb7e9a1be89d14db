#pragma once
// A world on the small mission fixture (tests/game/mission/content): 21 mission roots,
// the panels, HUD, controls, objectives and lift the controller reaches, with an
// in-memory store, captured analytics and log, the simulated ad network, the silent
// audio system, a recording stand-in for the shooter framework, and the game-state
// object as the splash leaves it. Frames step a fixed 1/8 s, so every delay is exact.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/mission/countdown.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"
#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"
#include "tests/game/analytics_events.hpp"

namespace missiontest {

using gametest::analytics::bare;
using gametest::analytics::Events;
using gametest::analytics::group;
using gametest::analytics::withParam;
// The three events of a mission moment ("Start", "Success", "Fail") for mission number n.
Events missionEvents(const std::string& moment, int n);

// Notes what the controller asks of the framework; its enemy deaths go through the hook.
struct RecordingFramework final : game::MissionFramework {
    std::vector<int> handedOver;  // weapon slots, in order
    int enemyAIs = 0;             // what a hunt finds
    int hunts = 0;
    int liveEnemies = 0;  // killed by killAllEnemies, each reported to EnemyDead
    std::vector<std::string> armed;
    game::SpawnedEnemyStats lastStats;
    int refills = 0;

    void handOverWeapon(engine::SceneObject&, int slot) override { handedOver.push_back(slot); }
    int huntPlayerWithAllEnemies() override {
        ++hunts;
        return enemyAIs;
    }
    void killAllEnemies() override;
    void armSpawnedEnemy(engine::SceneObject& enemy, const game::SpawnedEnemyStats& stats) override {
        armed.push_back(enemy.path());
        lastStats = stats;
    }
    void refillPlayerHealth() override { ++refills; }
};

struct MissionKit {
    static constexpr double kStep = 0.125;

    // `shared`: a store that outlives this kit, for plays across installations' runs.
    explicit MissionKit(platform::SettingsStore* shared = nullptr);
    ~MissionKit();
    MissionKit(const MissionKit&) = delete;
    MissionKit& operator=(const MissionKit&) = delete;

    // Selects the mission and gun, loads the fixture scene and runs its first frame;
    // the events of the start are kept in startEvents.
    void play(int mission, int gun = 0);
    void frames(int n);
    void advance(double seconds) { frames(static_cast<int>(seconds / kStep + 0.5)); }
    // Runs frames until the mission panel freezes the game; the scaled seconds it took.
    double untilMissionPanel(double limit = 30);

    game::GameManager& gm() { return *manager; }
    game::LevelManager& lm();
    game::Countdown& countdown() { return *lm().countdown; }
    engine::SceneObject& at(const std::string& path);
    bool shown(const std::string& path) { return at(path).activeSelf(); }
    std::string text(const std::string& path);
    engine::ui::Image& image(const std::string& path);
    float scale() { return world.time().scale(); }
    bool loadingShown() { return manager->canvas->child(0)->activeSelf(); }
    std::vector<std::string> errors() const;
    int count(const std::string& errorLine) const;
    Events events() const { return analytics.events(); }

    std::vector<std::string> scenesAsked;  // scene loads asked for since play(), loaded or not
    Events startEvents;                    // sent by the start, which play() then clears

    platform::MemorySettingsStore ownStore;
    platform::SettingsStore& store;
    engine::World world;
    engine::LogCapture logs{world.log()};
    platform::CapturingAnalytics analytics;
    platform::RecordingDevice device{world.log()};
    platform::SimulatedAdNetwork ads{[this] { return world.time().unscaledTotal(); }};
    engine::audio::AudioSystem audio{world};
    RecordingFramework framework;
    game::GameManager* manager = nullptr;
};

}  // namespace missiontest
