// What analytics delivery costs the game: one event sent on the frame thread while the
// client delivers to a collector on 127.0.0.1 that never answers (the worst case: the
// client's thread is busy with a transfer), and quitting while that request hangs or
// while nothing listens at all. Directories under TMPDIR.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/analytics_outbox.hpp"
#include "tests/platform/collector_kit.hpp"

namespace {

using namespace std::chrono_literals;
using platform::testing::BadCollector;

std::filesystem::path freshDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

platform::AnalyticsUpload upload(const std::string& url) {
    platform::AnalyticsUpload u;
    u.collector = url;
    u.gatherSeconds = 0;
    u.consent = [] { return true; };
    u.gameClock = [] { return 12.5; };
    return u;
}

void BM_AnalyticsEventWhileDelivering(benchmark::State& state) {
    auto dir = freshDir("ss-bench-analytics-");
    {
        BadCollector hang(BadCollector::Mode::Hang);
        platform::OutboxAnalytics client(dir, platform::OutboxAnalytics::kDefaultMaxEvents, upload(hang.url()));
        client.logEvent("MainMenu");
        if (!hang.waitRequests(1, 10s)) state.SkipWithError("no request reached the collector");
        for (auto _ : state) client.logEvent("Level", "Start", "12");
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsEventWhileDelivering)->Unit(benchmark::kNanosecond);

// Arg 0: the collector holds the request without answering; 1: nothing listens.
void BM_AnalyticsQuitWithCollectorAway(benchmark::State& state) {
    auto dir = freshDir("ss-bench-analytics-quit-");
    for (auto _ : state) {
        BadCollector hang(BadCollector::Mode::Hang);
        const std::string url =
            state.range(0) == 0 ? hang.url() : platform::testing::eventsUrl(platform::testing::freeLoopbackPort());
        auto client =
            std::make_unique<platform::OutboxAnalytics>(dir, platform::OutboxAnalytics::kDefaultMaxEvents, upload(url));
        for (int i = 0; i < 50; ++i) client->logEvent("Level", "Start", "3");
        if (state.range(0) == 0 && !hang.waitRequests(1, 10s)) state.SkipWithError("no request reached the collector");
        client->drain();
        const auto t0 = std::chrono::steady_clock::now();
        client.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsQuitWithCollectorAway)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
