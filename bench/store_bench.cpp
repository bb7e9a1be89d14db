// Latency of one durable settings write: the SQLite store (WAL, synchronous=FULL, one
// transaction per write) in a fresh directory under TMPDIR, so the figure depends on
// that directory's filesystem and disk.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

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

}  // namespace
