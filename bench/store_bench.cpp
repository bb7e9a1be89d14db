// The settings store's writes, in a fresh directory under TMPDIR, so the figures depend on
// that directory's filesystem and disk. Inline (each setInt commits with WAL and
// synchronous=FULL before it returns) is the time until a write is on disk; in the
// background (the game's store) a setInt only costs the caller memory and a hand-over,
// and the writer thread commits while the caller goes on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/log.hpp"
#include "platform/settings_store.hpp"

namespace {

namespace fs = std::filesystem;

fs::path freshDir(const char* name) {
    auto dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void BM_StoreDurableSetInt(benchmark::State& state) {
    const auto dir = freshDir("ss-bench-store");
    engine::Log log;
    {
        auto store = platform::openSqliteSettingsStore(dir, log, platform::SettingsWrites::Inline);
        std::int32_t value = 0;
        for (auto _ : state) store->setInt("Money", ++value);
        if (store->getInt("Money", -1) != value) state.SkipWithError("the last write did not read back");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreDurableSetInt)->Unit(benchmark::kMicrosecond);

// The same figure for the game's store: a setInt, then the flush that waits until it is on disk.
void BM_StoreBackgroundWriteToDisk(benchmark::State& state) {
    const auto dir = freshDir("ss-bench-todisk");
    engine::Log log;
    {
        auto store = platform::openSqliteSettingsStore(dir, log, platform::SettingsWrites::Background);
        std::int32_t value = 0;
        for (auto _ : state) {
            store->setInt("Money", ++value);
            if (!store->flush()) state.SkipWithError("a flush failed");
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreBackgroundWriteToDisk)->Unit(benchmark::kMicrosecond);

// Another writer on the same disk: a thread appending to a file and syncing it, as a
// download or another app would, so commits queue behind its syncs.
class DiskLoad {
public:
    explicit DiskLoad(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        thread_ = std::thread([this] {
            const std::string block(64 * 1024, 'l');
            for (int i = 0; !stop_; ++i) {
                if (i % 64 == 0) (void)::ftruncate(fd_, 0);
                if (::write(fd_, block.data(), block.size()) < 0) break;
                ::fdatasync(fd_);
            }
        });
    }
    ~DiskLoad() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The spread of 1,000 writes in a row as the game makes them, one key at a time, each timed
// on its own; the counters are the median, the 99th percentile and the worst. Arguments:
// inline (0) or in the background (1), and without (0) or with (1) another writer on the disk.
void BM_StoreSetIntTail(benchmark::State& state) {
    const bool background = state.range(0) != 0;
    const auto dir = freshDir("ss-bench-tail");
    engine::Log log;
    std::vector<double> us;
    {
        std::optional<DiskLoad> load;
        if (state.range(1)) load.emplace(dir / "load.bin");
        auto store = platform::openSqliteSettingsStore(
            dir, log, background ? platform::SettingsWrites::Background : platform::SettingsWrites::Inline);
        std::int32_t value = 0;
        for (auto _ : state) {
            us.clear();
            for (int i = 0; i < 1000; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                store->setInt(i % 2 ? "Money" : "Player Look Speed", ++value);
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
        }
        if (!store->flush()) state.SkipWithError("the writes did not reach the disk");
    }
    fs::remove_all(dir);
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_StoreSetIntTail)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"background", "load"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
