#pragma once
// --settings-trace FILE: every write to the settings store, as a JSON line when it starts
//   {"writing":{"key":"Money","type":"float","value":2000}}
// and another once it has returned
//   {"returned":"Money"}
// Each line goes to the file with its own write(2), so a crash test that kills the game
// knows which writes had returned and which one was under way.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/settings_store.hpp"

namespace app {

class TracedSettingsStore final : public platform::SettingsStore {
public:
    // Null when the file cannot be opened for writing.
    static std::unique_ptr<TracedSettingsStore> open(const std::filesystem::path& file, platform::SettingsStore& inner);
    ~TracedSettingsStore() override;

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) override {
        return inner_.getInt(key, defaultValue);
    }
    void setInt(std::string_view key, std::int32_t value) override;
    float getFloat(std::string_view key, float defaultValue) override { return inner_.getFloat(key, defaultValue); }
    void setFloat(std::string_view key, float value) override;
    void flush() override { inner_.flush(); }
    std::optional<platform::StoredValue> lookup(std::string_view key) override { return inner_.lookup(key); }
    std::map<std::string, platform::StoredValue> all() override { return inner_.all(); }

private:
    TracedSettingsStore(int fd, platform::SettingsStore& inner) : fd_(fd), inner_(inner) {}
    void line(const std::string& text);

    int fd_;
    platform::SettingsStore& inner_;
};

}  // namespace app
