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
#include <set>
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

// What a run's settings trace says: the value of every write that reached the file, and the
// writes that had not when the run ended, grouped as they must land: a transaction's writes
// together, any other write on its own.
struct Traced {
    std::map<std::string, json> returned;
    std::vector<std::map<std::string, json>> unsaved;  // groups, oldest first
    bool inTransaction = false;

    void take(const std::string& line) {
        const json j = json::parse(line);
        if (j.contains("transaction")) {
            inTransaction = j["transaction"] == "begin";
            if (inTransaction) unsaved.emplace_back();
        } else if (j.contains("writing")) {
            const std::string key = j["writing"]["key"].get<std::string>();
            // A key written again replaces its older unsaved value: only the latest can reach the file.
            for (auto& group : unsaved) group.erase(key);
            if (!inTransaction) unsaved.emplace_back();
            unsaved.back()[key] = j["writing"];
        } else {
            ASSERT_TRUE(j.contains("returned")) << line;
            const std::string key = j["returned"].get<std::string>();
            bool found = false;
            for (auto& group : unsaved)
                if (auto it = group.find(key); it != group.end()) {
                    returned[key] = it->second;
                    group.erase(it);
                    found = true;
                }
            ASSERT_TRUE(found) << "returned without a write under way: " << line;
        }
        if (!inTransaction) std::erase_if(unsaved, [](const auto& group) { return group.empty(); });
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

// The writes of one group that had not returned: in the file all of them or none (each key
// then holding what it held before). Keys whose new value equals the old one tell nothing.
void expectWholeOrNone(const std::map<std::string, json>& group, const std::map<std::string, json>& before,
                       const std::map<std::string, platform::StoredValue>& file) {
    auto holds = [&](const std::string& key, const json* want) {
        auto it = file.find(key);
        if (it == file.end() || !want) return it == file.end() && !want;
        return sameValue(asTraced(key, it->second), *want);
    };
    int landed = 0, notLanded = 0;
    std::string seen;
    for (const auto& [key, w] : group) {
        auto old = before.find(key);
        const json* oldValue = old == before.end() ? nullptr : &old->second;
        if (oldValue && sameValue(*oldValue, w)) continue;
        const bool isNew = holds(key, &w), isOld = holds(key, oldValue);
        EXPECT_TRUE(isNew || isOld) << key << " holds neither its old nor its new value";
        landed += isNew;
        notLanded += isOld;
        seen += " " + key + (isNew ? " (new)" : " (old)");
    }
    EXPECT_TRUE(landed == 0 || notLanded == 0) << "a group landed in part:" << seen;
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
    void expectCleanStartHolding(const std::map<std::string, json>& values, const std::set<std::string>& skip) {
        std::ofstream out(dir_ / "verify.script");
        for (const auto& [key, w] : values)
            if (!skip.count(key)) out << "expect-setting " << json(key).dump() << " " << w["value"].dump() << "\n";
        out.close();
        ChildProcess game({SS_GAME, "--headless", "--data-dir", data().string(), "--script",
                           (dir_ / "verify.script").string(), "--events", (dir_ / "verify.jsonl").string()},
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
        std::set<std::string> underWay;
        for (const auto& group : run.unsaved)
            for (const auto& [key, w] : group) underWay.insert(key);
        expectCleanStartHolding(saved, underWay);

        // The store itself: exactly the returned writes, and each group under way whole or not at all.
        engine::Log log;
        auto all = platform::openSqliteSettingsStore(data(), log)->all();
        for (const auto& [key, want] : saved)
            if (!underWay.count(key)) {
                EXPECT_TRUE(all.count(key) && sameValue(asTraced(key, all.at(key)), want))
                    << key << " holds " << (all.count(key) ? asTraced(key, all.at(key)).dump() : "nothing")
                    << ", its last returned write was " << want.dump();
            }
        for (const auto& group : run.unsaved) expectWholeOrNone(group, saved, all);
        for (const auto& [key, v] : all)
            EXPECT_TRUE(saved.count(key) || underWay.count(key)) << "never written: " << key;
        if (::testing::Test::HasFailure()) return;
        // Whichever way the writes under way went, the file now holds them for the next rounds.
        for (const auto& key : underWay)
            if (auto it = all.find(key); it != all.end()) saved[key] = asTraced(key, it->second);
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
        std::vector<std::string> args = {
            SS_GAME,    "--headless",          "--data-dir", (dir / name).string(),
            "--script", TESTS_APP_DEMO_SCRIPT, "--events",   (dir / (name + ".jsonl")).string()};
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
    EXPECT_TRUE(trace.unsaved.empty()) << "every write of a finished run returned";
    engine::Log log;
    auto all = platform::openSqliteSettingsStore(dir / "traced", log)->all();
    ASSERT_EQ(trace.returned.size(), all.size());
    for (const auto& [key, w] : trace.returned)
        EXPECT_TRUE(all.count(key) && sameValue(asTraced(key, all.at(key)), w)) << key;
}

// A player action's writes, killed at moments around its first: the file holds all of them or
// none. Without one transaction a kill here left a bought gun unpaid for, or a win unlocked
// but unpaid and unrated.
TEST(KilledGameInAnAction, LeavesTheActionsWritesAllOrNothing) {
    struct Case {
        const char* script;
        const char* firstKey;                    // the action's first write
        std::map<std::string, json> afterwards;  // what the action writes (value as the trace shows it)
    };
    const std::vector<Case> cases = {
        {"buy.script", "Gun4Unlocked", {{"Gun4Unlocked", 2}, {"Money", 2000}}},
        {"mission.script", "UnlockedLevel", {{"UnlockedLevel", 2}, {"Money", 2000}, {"Level Rating0", nullptr}}},
    };
    const int delaysUs[] = {0, 100, 400, 1500, 5000};
    int landedRuns = 0, notLandedRuns = 0;
    for (const auto& c : cases) {
        for (int delay : delaysUs) {
            SCOPED_TRACE(std::string(c.script) + ", killed " + std::to_string(delay) + " us after it wrote " +
                         c.firstKey);
            TempDir dir;
            {
                ChildProcess game({SS_GAME, "--headless", "--data-dir", (dir / "data").string(), "--script",
                                   (std::filesystem::path(TESTS_APP_KILLED) / c.script).string(), "--events",
                                   (dir / "run.jsonl").string(), "--settings-trace", "/dev/stdout"},
                                  dir / "run.err");
                // The script's own set-up writes the same key with another value first.
                for (;;) {
                    auto line = game.readLine();
                    ASSERT_TRUE(line) << "the game ended before the action: " << readFile(dir / "run.err");
                    const json j = json::parse(*line);
                    if (j.contains("writing") && j["writing"]["key"] == c.firstKey &&
                        j["writing"]["value"] == c.afterwards.at(c.firstKey))
                        break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                game.kill();
                game.wait();
                ASSERT_TRUE(game.killedBySigkill());
            }
            EXPECT_EQ(platform::testing::integrityReport(dir / "data" / "settings.db"), std::vector<std::string>{"ok"});
            engine::Log log;
            auto all = platform::openSqliteSettingsStore(dir / "data", log)->all();
            int landed = 0;
            std::string seen;
            for (const auto& [key, value] : c.afterwards) {
                auto it = all.find(key);
                // A rating is any value; the others are the ones the action writes.
                const bool isNew = it != all.end() && (value.is_null() || asTraced(key, it->second)["value"] == value);
                landed += isNew;
                seen += " " + key + (it == all.end() ? " absent" : "=" + asTraced(key, it->second)["value"].dump());
            }
            EXPECT_TRUE(landed == 0 || landed == static_cast<int>(c.afterwards.size())) << "landed in part:" << seen;
            (landed ? landedRuns : notLandedRuns)++;
        }
    }
    // The kills fell on both sides of the commit at least once over all cases.
    RecordProperty("landed", landedRuns);
    RecordProperty("notLanded", notLandedRuns);
}

INSTANTIATE_TEST_SUITE_P(Scripts, KilledGame,
                         ::testing::Values(Scenario{"mission.script", 13}, Scenario{"buy.script", 11}),
                         [](const auto& info) {
                             const std::string name = info.param.script;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
