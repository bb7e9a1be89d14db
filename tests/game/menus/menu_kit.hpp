#pragma once
// A world on the shipped content with what the menus reach: an in-memory settings store,
// a capturing analytics client, a recording device, the simulated ad network (its calls
// noted), the silent audio system and the UI system, plus the game-state object and the
// ad service built in code as the splash would leave them. Frames step a fixed 1/8 s.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"

namespace menutest {

struct MenuKit {
    static constexpr double kStep = 0.125;

    // `shared`: a store that outlives this kit, for a restart of the game.
    explicit MenuKit(platform::SettingsStore* shared = nullptr);
    ~MenuKit();
    MenuKit(const MenuKit&) = delete;
    MenuKit& operator=(const MenuKit&) = delete;

    void frames(int n);
    void advance(double seconds) { frames(static_cast<int>(seconds / kStep + 0.5)); }
    // Loads a shipped scene and runs its first frame.
    void open(const std::string& scene);

    game::GameManager& manager() { return *gm; }
    engine::SceneObject& at(const std::string& path);
    template <class T>
    T& get(const std::string& path) {
        T* c = at(path).get<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    bool shown(const std::string& path) { return at(path).activeSelf(); }
    bool interactable(const std::string& path) { return get<engine::ui::Button>(path).interactable(); }
    std::string text(const std::string& path) { return get<engine::ui::Label>(path).text; }
    // A player's tap; fails the test when the UI refuses it.
    void click(const std::string& path);
    bool loadingShown() { return gm->canvas->child(0)->activeSelf(); }
    std::vector<std::string> errors() const;
    std::vector<std::string> adCallNames() const { return adCalls; }
    // Names of the scenes loaded (or failing to load) since the kit started, in order.
    std::vector<std::string> scenesAsked;

    platform::MemorySettingsStore ownStore;
    platform::SettingsStore& store;
    engine::World world;
    engine::LogCapture logs{world.log()};
    platform::CapturingAnalytics analytics;
    platform::RecordingDevice device{world.log()};
    platform::SimulatedAdNetwork ads{[this] { return world.time().unscaledTotal(); }};
    engine::audio::AudioSystem audio{world};
    engine::ui::UiSystem ui{world};
    std::vector<std::string> adCalls;
    game::GameManager* gm = nullptr;
};

}  // namespace menutest
