/*
 * Checks which web addresses may be opened and how the recording and desktop devices act on them,
 * on quit and on sleep timeouts. One table of addresses drives the plain check and both devices,
 * so they are held to the same rule. The desktop tests steer the program lookup through PATH: a
 * fake xdg-open reports its arguments through a named pipe, and an empty directory stands for a
 * system without one.
 */
#include "platform/device.hpp"

#include "engine/log.hpp"
#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace platform {
namespace {

using namespace std::string_literals;
using testing::EnvOverride;
using testing::TempDir;
using testing::writeFile;

struct AddressCase {
    std::string address;
    bool openable;
};

const std::vector<AddressCase>& addressCases() {
    // The s suffix on the entry with \0 keeps the bytes after the zero; as a plain literal it
    // would end at ".com" and be openable. Bytes above ASCII are accepted, while spaces and
    // control characters, 0x7f among them, are refused.
    static const std::vector<AddressCase> cases = {
        {"http://example.com", true},
        {"https://example.com/path?x=1&y=%20#top", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"HtTp://example.com", true},
        {"https://example.com/caf\xc3\xa9", true},
        {"ftp://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"http://", false},
        {"https:example.com", false},
        {"http:/example.com", false},
        {"httpx://example.com", false},
        {" https://example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com\n", false},
        {"https://example.com\r\nX: y", false},
        {"https://example.com\tx", false},
        {"https://example.com\x7f", false},
        {"https://example.com\0.evil"s, false},
        {"-https://example.com", false},
        {"market://details?id=x", false},
    };
    return cases;
}

std::size_t errorCount(const engine::LogCapture& capture) {
    std::size_t n = 0;
    // The comparison adds 1 for an error line and 0 for any other.
    for (const auto& line : capture.lines()) n += line.level == engine::LogLevel::Error;
    return n;
}

TEST(IsOpenableAddress, OnlyPlainHttpAndHttps) {
    for (const auto& c : addressCases()) EXPECT_EQ(isOpenableAddress(c.address), c.openable) << '"' << c.address << '"';
}

TEST(RecordingDevice, RecordsAcceptedAddressesAndLogsRefusedOnes) {
    engine::Log log;
    engine::LogCapture capture(log);
    RecordingDevice device(log);
    std::vector<std::string> reported;
    device.onOpen = [&](const std::string& a) { reported.push_back(a); };

    std::vector<std::string> accepted;
    std::size_t refused = 0;
    for (const auto& c : addressCases()) {
        EXPECT_EQ(device.openAddress(c.address), c.openable) << c.address;
        if (c.openable)
            accepted.push_back(c.address);
        else
            ++refused;
    }
    EXPECT_EQ(device.opened, accepted);
    EXPECT_EQ(reported, accepted);
    // Exactly one error for each refusal: the table's 22 addresses give 5 accepted and 17 errors.
    EXPECT_EQ(errorCount(capture), refused);
    // Two of the refused addresses contain a newline, so the log has to alter them before
    // printing.
    for (const auto& line : capture.lines())
        EXPECT_EQ(line.message.find('\n'), std::string::npos) << "a refused address must not split the log line";
    EXPECT_TRUE(capture.contains("javascript:alert(1)"));
}

TEST(RecordingDevice, RecordsQuitAndSleepTimeout) {
    engine::Log log;
    RecordingDevice device(log);
    int quits = 0;
    device.onQuit = [&] { ++quits; };
    device.quit();
    // The second call must count too: quitting is recorded each time, not just once.
    device.quit();
    device.setSleepTimeout(Device::kSleepNever);
    EXPECT_EQ(device.quitCount, 2);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(device.sleepTimeout, Device::kSleepNever);
    EXPECT_TRUE(device.opened.empty());
}

TEST(DesktopDevice, QuitAndSleepTimeout) {
    engine::Log log;
    engine::LogCapture capture(log);
    int quits = 0;
    DesktopDevice device(log, [&] { ++quits; });
    device.quit();
    device.setSleepTimeout(30);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(device.sleepTimeout(), 30);
    EXPECT_TRUE(capture.contains("30"));
    EXPECT_EQ(errorCount(capture), 0u);
}

// Puts a fake xdg-open first on PATH for the test's lifetime.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& script) {
        std::filesystem::create_directories(bin());
        writeFile(bin() / "xdg-open", script);
        std::filesystem::permissions(bin() / "xdg-open", std::filesystem::perms::owner_all);
        const char* old = std::getenv("PATH");
        // The old PATH stays behind the fake directory, so other programs are still found. With no
        // old PATH the colon is left out, because an empty entry would mean the current directory.
        path_.emplace("PATH", bin().string() + (old ? ":"s + old : ""s));
    }
    std::filesystem::path bin() const { return dir_ / "bin"; }

private:
    TempDir dir_;
    // Optional because its value is known only once the script is in place. Declared after dir_,
    // so it is destroyed first, before the directory PATH points to.
    std::optional<EnvOverride> path_;
};

TEST(DesktopDevice, RefusesOtherAddressesWithoutStartingAnything) {
    engine::Log log;
    engine::LogCapture capture(log);
    DesktopDevice device(log, {});
    for (const auto& c : addressCases()) {
        if (c.openable) continue;
        // Cleared each round, so the count of one belongs to this address alone.
        capture.clear();
        EXPECT_FALSE(device.openAddress(c.address)) << c.address;
        EXPECT_EQ(errorCount(capture), 1u) << c.address;
    }
}

TEST(DesktopDevice, HandsTheAddressToXdgOpenAsOneArgument) {
    TempDir fifoDir;
    const auto fifo = fifoDir / "args";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Writing to the pipe blocks until the test reads it, so no waiting is needed.
    FakeOpener opener("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + fifo.string() + "'\n");

    engine::Log log;
    engine::LogCapture capture(log);
    DesktopDevice device(log, {});
    // Anything a shell would act on must arrive untouched.
    const std::string address = "https://example.com/a?b=1&c=$(touch${IFS}pwned);d=`id`|e>f'g\"h*";
    // Has to return without waiting for the opener to finish: the script blocks on the pipe until
    // the test opens it below.
    ASSERT_TRUE(device.openAddress(address));

    // Opening the pipe for reading waits until the script opens it for writing. The script sends
    // the argument count first, then the first argument, each on its own line.
    std::ifstream in(fifo);
    std::string argc, argv1;
    std::getline(in, argc);
    std::getline(in, argv1);
    EXPECT_EQ(argc, "1");
    EXPECT_EQ(argv1, address);
    EXPECT_EQ(errorCount(capture), 0u);
}

TEST(DesktopDevice, ReportsAMissingOpener) {
    TempDir emptyBin;
    // Replaces PATH entirely, so an xdg-open installed on the machine cannot be found.
    EnvOverride path("PATH", emptyBin.path().string());
    engine::Log log;
    engine::LogCapture capture(log);
    DesktopDevice device(log, {});
    EXPECT_FALSE(device.openAddress("https://example.com"));
    EXPECT_EQ(errorCount(capture), 1u);
    EXPECT_TRUE(capture.contains("xdg-open"));
}

}  // namespace
}  // namespace platform
