// The whole game killed with SIGKILL at seeded moments while it plays: each next start is
// clean and holds every settings write that had returned before the kill.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/describe.hpp"
#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/platform/integrity.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;
using platform::testing::ChildProcess;
using platform::testing::readFile;
using platform::testing::TempDir;

// What a run's settings trace says: the value of every write that returned, and the write
// that had started and not returned when the run ended, if one had.
struct Traced {
    std::map<std::string, json> returned;
    std::optional<std::pair<std::string, json>> inFlight;

    void take(const std::string& line) {
        const json j = json::parse(line);
        if (j.contains("writing")) {
            inFlight = {j["writing"]["key"].get<std::string>(), j["writing"]};
        } else {
            ASSERT_TRUE(inFlight && j["returned"] == inFlight->first) << line;
            returned[inFlight->first] = inFlight->second;
            inFlight.reset();
        }
    }
};

json asTraced(const std::string& key, const platform::StoredValue& v) {
    json j = {{"key", key}};
    if (v.type == platform::StoredValue::Type::Int) {
        j["type"] = "int";
        j["value"] = v.i;
    } else {
        j["type"] = "float";
        // The form the trace and expect-setting use: the shortest that reads back as the same float.
        j["value"] = engine::detail::floatJson(v.f);
    }
    return j;
}

bool sameValue(const json& a, const json& b) {
    if (a["type"] != b["type"]) return false;
    if (a["type"] == "int") return a["value"] == b["value"];
    return static_cast<float>(a["value"].get<double>()) == static_cast<float>(b["value"].get<double>());
}

std::vector<json> errorLines(const std::filesystem::path& events) {
    std::vector<json> found;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line);
        if (e["type"] == "error" || (e["type"] == "log" && e["level"] == "error")) found.push_back(e);
    }
    return found;
}

struct Scenario {
    const char* script;
    int writesPerRun;  // settings writes of one whole run on a store an earlier run has written
};

// So the test's name in ctest ends with the script, not the struct's bytes.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.script; }

class KilledGame : public ::testing::TestWithParam<Scenario> {
protected:
    std::filesystem::path script() const { return std::filesystem::path(TESTS_APP_KILLED) / GetParam().script; }

    // A start of the game on the data directory that only checks what the store holds.
    void expectCleanStartHolding(const std::map<std::string, json>& values, const std::string& skip) {
        std::ofstream out(dir_ / "verify.script");
        for (const auto& [key, w] : values)
            if (key != skip) out << "expect-setting " << json(key).dump() << " " << w["value"].dump() << "\n";
        out.close();
        ChildProcess game({SS_GAME, "--headless", "--data-dir", data().string(), "--script", (dir_ / "verify.script").string(),
                           "--events", (dir_ / "verify.jsonl").string()},
                          dir_ / "verify.err");
        game.wait();
        EXPECT_EQ(game.status(), 0) << readFile(dir_ / "verify.err");
        for (const auto& e : errorLines(dir_ / "verify.jsonl")) ADD_FAILURE() << e.dump();
        for (const auto& entry : std::filesystem::directory_iterator(data())) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".corrupt") == std::string::npos && name.find(".orphan") == std::string::npos)
                << "moved aside: " << name;
        }
    }

    std::filesystem::path data() const { return dir_ / "data"; }

    TempDir dir_;
};

TEST_P(KilledGame, RestartsCleanWithEveryReturnedWrite) {
    constexpr int kKills = 8;
    std::mt19937 rng(0x5a7e);
    // Kill k lands after a trace line drawn from the kth eighth of a run's lines (any but the
    // last, so the kill comes before the script's end), then a little later.
    const int lines = 2 * GetParam().writesPerRun - 1;
    auto nthLine = [&](int k) {
        const int from = k * lines / kKills, to = (k + 1) * lines / kKills - 1;
        return std::uniform_int_distribution<int>(from, std::max(from, to))(rng);
    };
    std::uniform_int_distribution<int> delayUs(0, 3000);

    std::map<std::string, json> saved;  // every write that returned, over all runs so far
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const int waitFor = nthLine(round);
        const auto delay = std::chrono::microseconds(delayUs(rng));
        Traced run;
        {
            ChildProcess game({SS_GAME, "--headless", "--data-dir", data().string(), "--script", script().string(),
                               "--events", (dir_ / "run.jsonl").string(), "--settings-trace", "/dev/stdout"},
                              dir_ / "run.err");
            // Past the nth trace line (a write starting or returning), then a little more.
            for (int seen = 0; seen <= waitFor; ++seen) {
                auto line = game.readLine();
                ASSERT_TRUE(line) << "the game ended early: " << readFile(dir_ / "run.err");
                run.take(*line);
            }
            std::this_thread::sleep_for(delay);
            game.kill();
            while (auto line = game.readLine()) run.take(*line);
            game.wait();
            ASSERT_TRUE(game.killedBySigkill()) << "the run ended before the kill";
        }
        for (auto& [key, w] : run.returned) saved[key] = w;

        EXPECT_EQ(platform::testing::integrityReport(data() / "settings.db"), std::vector<std::string>{"ok"});
        const std::string inFlightKey = run.inFlight ? run.inFlight->first : "";
        expectCleanStartHolding(saved, inFlightKey);

        // The store itself: exactly the returned writes, the one under way either way.
        engine::Log log;
        auto store = platform::openSqliteSettingsStore(data(), log);
        auto all = store->all();
        auto holds = [&](const std::string& key, const std::optional<json>& want) {
            auto it = all.find(key);
            if (it == all.end() || !want) return it == all.end() && !want;
            return sameValue(asTraced(key, it->second), *want);
        };
        std::map<std::string, std::optional<json>> keys(saved.begin(), saved.end());
        if (run.inFlight) keys.try_emplace(inFlightKey, std::nullopt);
        for (const auto& [key, want] : keys) {
            const bool asInFlight = key == inFlightKey && holds(key, run.inFlight->second);
            EXPECT_TRUE(holds(key, want) || asInFlight)
                << key << " holds " << (all.count(key) ? asTraced(key, all.at(key)).dump() : "nothing")
                << ", its last returned write was " << (want ? want->dump() : "none");
        }
        for (const auto& [key, v] : all) EXPECT_TRUE(keys.count(key)) << "never written: " << key;
        if (::testing::Test::HasFailure()) return;
        // Whichever way the write under way went, the file now holds it for the next rounds.
        if (auto it = all.find(inFlightKey); it != all.end()) saved[inFlightKey] = asTraced(inFlightKey, it->second);
    }

    // After all that, the script still plays through on the same directory.
    ChildProcess game({SS_GAME, "--headless", "--data-dir", data().string(), "--script", script().string(), "--events",
                       (dir_ / "last.jsonl").string()},
                      dir_ / "last.err");
    game.wait();
    EXPECT_EQ(game.status(), 0) << readFile(dir_ / "last.err");
    for (const auto& e : errorLines(dir_ / "last.jsonl"))
        EXPECT_EQ(e.value("message", "").rfind("settings", 0), std::string::npos) << e.dump();
}

TEST(SettingsTrace, TracesEveryWriteAndLeavesTheEventStreamAsItWas) {
    TempDir dir;
    auto run = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {SS_GAME, "--headless", "--data-dir", (dir / name).string(), "--script",
                                         TESTS_APP_DEMO_SCRIPT, "--events", (dir / (name + ".jsonl")).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ChildProcess game(args, dir / (name + ".err"));
        game.wait();
        EXPECT_EQ(game.status(), 0) << readFile(dir / (name + ".err"));
        return readFile(dir / (name + ".jsonl"));
    };
    const std::string plain = run("plain", {});
    const std::string traced = run("traced", {"--settings-trace", (dir / "trace.jsonl").string()});
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(traced, plain);

    Traced trace;
    std::ifstream in(dir / "trace.jsonl");
    for (std::string line; std::getline(in, line);) trace.take(line);
    EXPECT_FALSE(trace.inFlight) << "every write of a finished run returned";
    engine::Log log;
    auto all = platform::openSqliteSettingsStore(dir / "traced", log)->all();
    ASSERT_EQ(trace.returned.size(), all.size());
    for (const auto& [key, w] : trace.returned)
        EXPECT_TRUE(all.count(key) && sameValue(asTraced(key, all.at(key)), w)) << key;
}

INSTANTIATE_TEST_SUITE_P(Scripts, KilledGame, ::testing::Values(Scenario{"mission.script", 13}, Scenario{"buy.script", 11}),
                         [](const auto& info) {
                             const std::string name = info.param.script;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
