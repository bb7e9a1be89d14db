/*
 * Filters web addresses and hands them on, either to xdg-open or to an in-memory record. Both
 * devices run an address through the same check first, and a refusal is logged in escaped,
 * shortened form and returned as false. The desktop path then spawns the opener and leaves the
 * waiting to a detached thread, so the caller isn't blocked while the browser runs. Quit requests
 * go to a callback, and sleep time-outs are only stored and logged.
 */
#include "platform/device.hpp"

#include "engine/log.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Refused addresses may hold anything, newlines included: keep each log entry one line.
std::string printable(std::string_view address) {
    constexpr std::size_t kMax = 200;
    std::string out;
    for (char ch : address.substr(0, kMax)) {
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped too, so a newline (\x0a) can't be confused with those four
        // characters typed literally. The unsigned copy keeps bytes from 0x80 up out of this
        // branch where char is signed.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    if (address.size() > kMax) out += "...";
    return out;
}

void logRefused(engine::Log& log, std::string_view address) {
    log.error("device: refused to open \"" + printable(address) + "\": only http:// and https:// addresses are opened");
}

std::string describeSleep(int seconds) {
    return seconds == Device::kSleepNever ? std::string("never") : std::to_string(seconds) + " s";
}

}  // namespace

bool isOpenableAddress(std::string_view address) {
    std::size_t prefix = 0;
    if (startsWithIgnoringCase(address, "http://"))
        prefix = 7;
    else if (startsWithIgnoringCase(address, "https://"))
        prefix = 8;
    else
        return false;
    if (address.size() == prefix) return false;  // nothing to open
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

DesktopDevice::DesktopDevice(engine::Log& log, std::function<void()> onQuit) : log_(log), onQuit_(std::move(onQuit)) {}

bool DesktopDevice::openAddress(std::string_view address) {
    if (!isOpenableAddress(address)) {
        logRefused(log_, address);
        return false;
    }

    // The address is one argv entry handed straight to exec: no shell ever parses it.
    std::string program = "xdg-open";
    // argv needs writable, null-terminated strings, which a string_view doesn't guarantee.
    std::string argument(address);
    char* argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        log_.error("device: could not start xdg-open: " + std::string(std::strerror(rc)));
        return false;
    }

    // xdg-open may stay around as long as the browser it started; reap it off the frame
    // loop so it never lingers as a zombie.
    try {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait before the child ends; only then is it repeated.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // The child is already running, so the address still counts as opened.
        log_.error("device: could not start a thread to reap xdg-open");
    }
    log_.info("device: opened " + argument);
    return true;
}

void DesktopDevice::quit() {
    log_.info("device: quit requested");
    if (onQuit_) onQuit_();
}

void DesktopDevice::setSleepTimeout(int seconds) {
    sleepTimeout_ = seconds;
    log_.info("device: screen sleep timeout " + describeSleep(seconds));
}

RecordingDevice::RecordingDevice(engine::Log& log) : log_(log) {}

bool RecordingDevice::openAddress(std::string_view address) {
    if (!isOpenableAddress(address)) {
        logRefused(log_, address);
        return false;
    }
    // The callback gets this separate copy, so it may change `opened` without invalidating its
    // argument.
    std::string copy(address);
    opened.push_back(copy);
    if (onOpen) onOpen(copy);
    return true;
}

void RecordingDevice::quit() {
    ++quitCount;
    if (onQuit) onQuit();
}

void RecordingDevice::setSleepTimeout(int seconds) {
    sleepTimeout = seconds;
    log_.info("device: screen sleep timeout " + describeSleep(seconds));
}

}  // namespace platform
