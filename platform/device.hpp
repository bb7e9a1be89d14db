#pragma once
// Device and application services: open an address, quit, screen sleep time-out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Log;
}

namespace platform {

class Device {
public:
    static constexpr int kSleepNever = -1;

    virtual ~Device() = default;
    // Only http:// and https:// addresses reach the system; others are refused and logged.
    // Returns whether the address was passed on.
    virtual bool openAddress(std::string_view address) = 0;
    virtual void quit() = 0;
    virtual void setSleepTimeout(int seconds) = 0;
};

// Whether an address may be handed to the system's opener.
bool isOpenableAddress(std::string_view address);

// Hands addresses to xdg-open (no shell involved).
class DesktopDevice final : public Device {
public:
    DesktopDevice(engine::Log& log, std::function<void()> onQuit);
    bool openAddress(std::string_view address) override;
    void quit() override;
    void setSleepTimeout(int seconds) override;

    int sleepTimeout() const { return sleepTimeout_; }

private:
    engine::Log& log_;
    std::function<void()> onQuit_;
    int sleepTimeout_ = 0;
};

// Headless runs and tests: remembers what was asked, reports it through callbacks.
class RecordingDevice final : public Device {
public:
    explicit RecordingDevice(engine::Log& log);
    bool openAddress(std::string_view address) override;
    void quit() override;
    void setSleepTimeout(int seconds) override;

    std::vector<std::string> opened;
    int quitCount = 0;
    int sleepTimeout = 0;
    std::function<void(const std::string&)> onOpen;
    std::function<void()> onQuit;

private:
    engine::Log& log_;
};

}  // namespace platform
