// Latency of one durable settings write: the SQLite store (WAL, synchronous=FULL, one
// transaction per write) in a fresh directory under TMPDIR, so the figure depends on
// that directory's filesystem and disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/log.hpp"
#include "platform/settings_store.hpp"

namespace {

void BM_StoreDurableSetInt(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("ss-bench-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Log log;
    {
        auto store = platform::openSqliteSettingsStore(dir, log);
        std::int32_t value = 0;
        for (auto _ : state) store->setInt("Money", ++value);
        if (store->getInt("Money", -1) != value) state.SkipWithError("the last write did not read back");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreDurableSetInt)->Unit(benchmark::kMicrosecond);

// The spread of those writes: 1,000 in a row as the game makes them, one key at a time,
// each timed on its own; the counters are the median, the 99th percentile and the worst.
void BM_StoreDurableSetIntTail(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("ss-bench-tail-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Log log;
    std::vector<double> us;
    {
        auto store = platform::openSqliteSettingsStore(dir, log);
        std::int32_t value = 0;
        for (auto _ : state) {
            us.clear();
            for (int i = 0; i < 1000; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                store->setInt(i % 2 ? "Money" : "Player Look Speed", ++value);
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
        }
    }
    std::filesystem::remove_all(dir);
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_StoreDurableSetIntTail)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
