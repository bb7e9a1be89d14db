#pragma once
// --settings-trace FILE: every write to the settings store, as a JSON line when it starts
//   {"writing":{"key":"Money","type":"float","value":2000}}
// and another once that key's latest value is in the file
//   {"returned":"Money"}
// which, for the writes of one player action, comes after all of them, between
//   {"transaction":"begin"}  and  {"transaction":"end"}
// (the end line is written as the transaction commits, before its "returned" lines), and,
// for a write the disk refused, only once saving works again. Each line goes to the file
// with its own write(2), so a crash test that kills the game knows which writes were on
// disk, which were under way and which had to land together.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/settings_store.hpp"

namespace app {

class SettingsTrace {
public:
    // Null when the file cannot be opened for writing.
    static std::unique_ptr<SettingsTrace> open(const std::filesystem::path& file);
    ~SettingsTrace();
    SettingsTrace(const SettingsTrace&) = delete;
    SettingsTrace& operator=(const SettingsTrace&) = delete;

    void writing(std::string_view key, const platform::StoredValue& value);
    void returned(std::string_view key);
    void transaction(bool begins);

private:
    explicit SettingsTrace(int fd) : fd_(fd) {}
    void line(const std::string& text);

    int fd_;
};

// The store the game sees when a trace is asked for: every write goes through the trace.
class TracedSettingsStore final : public platform::SettingsStore {
public:
    TracedSettingsStore(platform::SettingsStore& inner, SettingsTrace& trace) : inner_(inner), trace_(trace) {
        inner_.setSavedObserver([this](std::string_view key) { trace_.returned(key); });
    }
    ~TracedSettingsStore() override { inner_.setSavedObserver(nullptr); }
    TracedSettingsStore(const TracedSettingsStore&) = delete;
    TracedSettingsStore& operator=(const TracedSettingsStore&) = delete;

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) override {
        return inner_.getInt(key, defaultValue);
    }
    void setInt(std::string_view key, std::int32_t value) override {
        trace_.writing(key, {platform::StoredValue::Type::Int, value, 0});
        inner_.setInt(key, value);
    }
    float getFloat(std::string_view key, float defaultValue) override { return inner_.getFloat(key, defaultValue); }
    void setFloat(std::string_view key, float value) override {
        trace_.writing(key, {platform::StoredValue::Type::Float, 0, value});
        inner_.setFloat(key, value);
    }
    bool flush() override { return inner_.flush(); }
    std::optional<platform::StoredValue> lookup(std::string_view key) override { return inner_.lookup(key); }
    std::map<std::string, platform::StoredValue> all() override { return inner_.all(); }
    void beginTransaction() override {
        if (depth_++ == 0) trace_.transaction(true);
        inner_.beginTransaction();
    }
    void commitTransaction() override {
        if (depth_ > 0 && --depth_ == 0) trace_.transaction(false);
        inner_.commitTransaction();
    }

private:
    platform::SettingsStore& inner_;
    SettingsTrace& trace_;
    int depth_ = 0;
};

}  // namespace app
