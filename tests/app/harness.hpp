#pragma once
// A world on the test content with the driver attached, and the events it wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/driver.hpp"
#include "app/event_stream.hpp"
#include "app/register_kinds.hpp"
#include "engine/world.hpp"
#include "platform/settings_store.hpp"

namespace apptest {

using nlohmann::json;

inline std::vector<json> parseLines(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// An event without its frame and time stamps, for comparing whole events.
inline json unstamped(json e) {
    e.erase("frame");
    e.erase("time");
    return e;
}

struct Harness {
    explicit Harness(app::Automation automation = app::standardAutomation(), double step = 1.0 / 60.0)
        : world(engine::WorldConfig{TESTS_APP_CONTENT, 7}) {
        app::registerKinds(world.types());
        events = std::make_unique<app::EventStream>(world, out);
        driver = std::make_unique<app::Driver>(world, store, *events, std::move(automation), step);
    }

    // Starts the test content's first scene (it loads in the first frame) and plays the script.
    int run(std::string_view script) {
        if (world.sceneName().empty() && !world.sceneLoadPending()) world.loadScene("Start");
        return driver->runScript(script);
    }

    std::vector<json> all() const { return parseLines(out.str()); }
    std::vector<json> ofType(std::string_view type) const {
        std::vector<json> found;
        for (auto& e : all())
            if (e["type"] == type) found.push_back(e);
        return found;
    }
    // The one event of that type, unstamped; fails the test when there is not exactly one.
    json one(std::string_view type) const {
        auto found = ofType(type);
        EXPECT_EQ(found.size(), 1u) << "events of type " << type << " in:\n" << out.str();
        return found.empty() ? json() : unstamped(found.front());
    }
    std::vector<std::string> logMessages() const {
        std::vector<std::string> m;
        for (auto& e : ofType("log")) m.push_back(e["message"]);
        return m;
    }

    engine::World world;
    platform::MemorySettingsStore store;
    std::ostringstream out;
    std::unique_ptr<app::EventStream> events;
    std::unique_ptr<app::Driver> driver;
};

// A fresh directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ss-app-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace apptest
