/*
 * Checks the game manager's saved values, its single-instance rule and its panels, music and exit
 * events. Many tests run a table of cases with a new GameKit for each, put values straight into
 * the settings store, act through the manager and then read the store back, so that what is
 * returned and what is saved are checked separately. Tests of a real launch use start(); the
 * others build a bare manager with makeManager(). The log and the analytics are cleared just
 * before the action under test where their exact content matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/audio/silent_backend.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/ads/adds.hpp"
#include "game/game_state/saved_keys.hpp"
#include "tests/game/game_kit.hpp"

namespace {

using gametest::GameKit;
using platform::StoredValue;

// Returns nothing for an absent key, so a test can tell a key that was never written from a stored
// 0.
std::optional<float> storedFloat(platform::SettingsStore& s, std::string_view key) {
    auto v = s.lookup(key);
    if (!v) return std::nullopt;
    return v->asFloat();
}

// The second case leaves 3, 0.1 and 0 behind, all different from the expected 10, 0.8 and 0.5, so
// a start that kept old values would fail.
TEST(GameManagerStart, EveryStartWritesEnergyAndAudioLevelsWhateverTheLastRunLeft) {
    struct Case {
        const char* name;
        void (*seed)(platform::SettingsStore&);
    };
    const Case cases[] = {
        {"empty store", [](platform::SettingsStore&) {}},
        {"earlier run",
         [](platform::SettingsStore& s) {
             s.setInt("TotalEnergy", 3);
             s.setFloat("Music Intensity", 0.1f);
             s.setFloat("Sound Intensity", 0);
         }},
    };
    for (const Case& c : cases) {
        GameKit k;
        c.seed(k.store);
        // The seed has to go in before start(), because the start does the writing under test.
        k.start();
        game::GameManager& gm = k.manager();
        EXPECT_EQ(gm.GettingEnery(), 10) << c.name;
        EXPECT_EQ(storedFloat(k.store, "Music Intensity"), 0.8f) << c.name;
        EXPECT_EQ(storedFloat(k.store, "Sound Intensity"), 0.5f) << c.name;
        EXPECT_EQ(gm.musicIntensity, 0.8f) << c.name;
        EXPECT_EQ(gm.soundIntensity, 0.5f) << c.name;
        EXPECT_EQ(gm.levelNo, 0) << c.name;
        // Its reward handler is on the ad service's list from the first frame on.
        ASSERT_NE(game::AdsPlugin::Instance(), nullptr);
        EXPECT_TRUE(game::AdsPlugin::Instance()->onCompleteRewardedVideo.contains(gm, "onRewardedVideoCompleted"))
            << c.name;
        // The manager took its own object's music source and survives the next scene.
        EXPECT_EQ(gm.aud.get(), gm.object().get<engine::audio::AudioSource>()) << c.name;
    }
}

// Reading has a side effect here: an absent or zero balance is replaced by 1000 in the store as
// well as in the result. The 0.001 case shows that the comparison is with exactly 0, not with a
// small threshold.
TEST(GameManagerMoney, AStoredZeroReadsAsAThousandWrittenFirst) {
    struct Case {
        const char* name;
        std::optional<float> stored;
        float read;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 1000},
        {"spent to exactly 0", 0.0f, 1000},
        {"a balance", 250.5f, 250.5f},
        {"a tiny balance is not 0", 0.001f, 0.001f},
    };
    for (const Case& c : cases) {
        GameKit k;
        game::GameManager& gm = k.makeManager();
        if (c.stored) gm.Money(*c.stored);
        // This read comes before the look at the store on purpose: for an absent key it is the
        // read that writes the 1000.
        EXPECT_EQ(gm.Money(), c.read) << c.name;
        EXPECT_EQ(storedFloat(k.store, "Money"), c.read) << c.name;
    }
}

TEST(GameManagerKeys, IndexedKeysJoinPrefixIndexAndSuffixWithNothingBetween) {
    EXPECT_EQ(game::keys::levelRating(0), "Level Rating0");
    EXPECT_EQ(game::keys::levelRating(12), "Level Rating12");
    EXPECT_EQ(game::keys::gunUnlocked(4), "Gun4Unlocked");

    GameKit k;
    game::GameManager& gm = k.makeManager();
    for (int mission : {7, 12}) {
        gm.levelNo = mission;
        // The rating is saved under the current levelNo, so mission 7 stores 80 + 7 = 87 and
        // mission 12 stores 92. Different values show that the two keys do not overwrite each
        // other.
        gm.UpdatingRating(80.0f + static_cast<float>(mission));
    }
    EXPECT_EQ(storedFloat(k.store, "Level Rating7"), 87.0f);
    EXPECT_EQ(storedFloat(k.store, "Level Rating12"), 92.0f);
    EXPECT_EQ(gm.GettingRating(7), 87.0f);
    EXPECT_EQ(gm.GettingRating(3), 0.0f);  // never completed
    // Near misses of the key format: a space before the index or a padded zero would lose the
    // ratings players already have saved.
    EXPECT_FALSE(k.store.lookup("Level Rating 12"));
    EXPECT_FALSE(k.store.lookup("Level Rating012"));
}

TEST(GameManagerKeys, AbsentKeysReadAsTheirDefaults) {
    GameKit k;
    game::GameManager& gm = k.makeManager();
    // This manager was not brought up through start(), so energy reads as the default 0 and not
    // the 10 a launch writes.
    EXPECT_EQ(gm.GettingEnery(), 0);
    EXPECT_EQ(gm.GettingUnlockedLevels(), 0);
    EXPECT_EQ(gm.GetttingFTU(), 0);
    k.store.setInt("FTU", 2);
    EXPECT_EQ(gm.GetttingFTU(), 2);
    // Reads are never cached: a value written behind the manager's back is seen at once.
    k.store.setInt("UnlockedLevel", 6);
    EXPECT_EQ(gm.GettingUnlockedLevels(), 6);
}

// Notes the order of writes and flushes.
class JournalStore final : public platform::SettingsStore {
public:
    // Holds integer writes and flushes in the order they came. Float writes pass through without
    // an entry, so a test that needs their order has to add one in setFloat.
    std::vector<std::string> journal;
    std::int32_t getInt(std::string_view k, std::int32_t d) override { return inner.getInt(k, d); }
    void setInt(std::string_view k, std::int32_t v) override {
        journal.push_back("set " + std::string(k) + " " + std::to_string(v));
        inner.setInt(k, v);
    }
    float getFloat(std::string_view k, float d) override { return inner.getFloat(k, d); }
    void setFloat(std::string_view k, float v) override { inner.setFloat(k, v); }
    // Only notes the call and reports success; the values stay in memory.
    bool flush() override {
        journal.push_back("flush");
        return true;
    }
    std::optional<StoredValue> lookup(std::string_view k) override { return inner.lookup(k); }
    std::map<std::string, StoredValue> all() override { return inner.all(); }
    // Public so that a test can seed a value without leaving a journal entry.
    platform::MemorySettingsStore inner;
};

// An absent count becomes 1 and 7 becomes 8. The largest 32-bit value stays as it is, since adding
// one to it would overflow a signed integer.
TEST(GameManagerUnlock, RaisesByOneFlushesThenLogsTheNewCount) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t after;
    };
    const Case cases[] = {{std::nullopt, 1},
                          {7, 8},
                          {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}};
    for (const Case& c : cases) {
        JournalStore store;
        if (c.stored) store.inner.setInt("UnlockedLevel", *c.stored);
        GameKit k(&store);
        game::GameManager& gm = k.makeManager();
        k.logs.clear();
        gm.UpdatingUnlockedLevel();
        // Comparing the whole journal demands one write followed by one flush: a flush before the
        // write, a missing flush or a second write all fail.
        EXPECT_EQ(store.journal, (std::vector<std::string>{"set UnlockedLevel " + std::to_string(c.after), "flush"}));
        EXPECT_EQ(gm.GettingUnlockedLevels(), c.after);
        auto lines = k.logs.lines();
        ASSERT_EQ(lines.size(), 1u);
        // This progress line is logged at error level although nothing went wrong, so tests that
        // count error lines have to allow for it.
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        EXPECT_EQ(lines[0].message, "New level unlocked " + std::to_string(c.after));
    }
}

// Values only a hand-edited store holds: each reads as a sound value, the repair is said
// once (as information: the game goes on), and nothing is written for it.
TEST(GameManagerTampered, StoredValuesTheGameNeverWritesReadSoundly) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
    using Read = float (*)(game::GameManager&);
    const Read money = [](game::GameManager& gm) { return gm.Money(); };
    // The integer readers convert to float so that one function type serves the whole table. The
    // largest int rounds from 2147483647 to 2147483648, but readAs is converted in the same way,
    // so the two still compare equal.
    const Read unlocked = [](game::GameManager& gm) { return static_cast<float>(gm.GettingUnlockedLevels()); };
    const Read ftu = [](game::GameManager& gm) { return static_cast<float>(gm.GetttingFTU()); };
    const Read energy = [](game::GameManager& gm) { return static_cast<float>(gm.GettingEnery()); };
    const Read rating = [](game::GameManager& gm) { return gm.GettingRating(3); };
    struct Case {
        const char* key;
        StoredValue stored;
        Read read;
        float readAs;
        // True when the read has to log one repair line; false when it must log nothing, even
        // where the value returned is a default.
        bool repaired;
    };
    auto i = [](std::int32_t v) { return StoredValue{StoredValue::Type::Int, v, 0}; };
    auto f = [](float v) { return StoredValue{StoredValue::Type::Float, 0, v}; };
    // The limits differ by key. A negative or non-finite balance reads as 0, while a huge finite
    // one is kept. Ratings are held to 0 to 100, so 250 and infinity read as 100 but NaN as 0. FTU
    // is held to 0 to 2, and the counts have a floor of 0 and no upper limit.
    const Case cases[] = {
        {"Money", f(-50), money, 0, true},
        {"Money", f(kNaN), money, 0, true},
        {"Money", f(kInf), money, 0, true},
        {"Money", f(-kInf), money, 0, true},
        {"Money", f(1e30f), money, 1e30f, false},
        {"Money", f(std::numeric_limits<float>::max()), money, std::numeric_limits<float>::max(), false},
        {"Money", i(-7), money, 0, true},
        {"UnlockedLevel", i(-3), unlocked, 0, true},
        {"UnlockedLevel", i(kIntMin), unlocked, 0, true},
        {"UnlockedLevel", i(25), unlocked, 25, false},  // more than the missions: all open
        {"UnlockedLevel", i(kIntMax), unlocked, static_cast<float>(kIntMax), false},
        {"UnlockedLevel", f(kNaN), unlocked, 0, false},  // no int at all: the default
        {"FTU", i(7), ftu, 2, true},
        {"FTU", i(-1), ftu, 0, true},
        {"FTU", i(2), ftu, 2, false},
        {"TotalEnergy", i(-4), energy, 0, true},
        {"TotalEnergy", i(kIntMax), energy, static_cast<float>(kIntMax), false},
        {"Level Rating3", f(kNaN), rating, 0, true},
        {"Level Rating3", f(-5), rating, 0, true},
        {"Level Rating3", f(250), rating, 100, true},
        {"Level Rating3", f(kInf), rating, 100, true},
        {"Level Rating3", f(100), rating, 100, false},
    };
    for (const Case& c : cases) {
        const bool isInt = c.stored.type == StoredValue::Type::Int;
        SCOPED_TRACE(std::string(c.key) + " " + (isInt ? std::to_string(c.stored.i) : std::to_string(c.stored.f)));
        GameKit k;
        game::GameManager& gm = k.makeManager();
        if (isInt)
            k.store.setInt(c.key, c.stored.i);
        else
            k.store.setFloat(c.key, c.stored.f);
        // Counted after the seed, so any key added later comes from the read itself. No case
        // stores a balance of exactly 0, because that read does write.
        const std::size_t keysBefore = k.store.all().size();
        k.logs.clear();
        EXPECT_EQ(c.read(gm), c.readAs);
        // The second read must return the same value without another log line: the line count
        // below allows one for the pair.
        EXPECT_EQ(c.read(gm), c.readAs);
        auto lines = k.logs.lines();
        ASSERT_EQ(lines.size(), c.repaired ? 1u : 0u);
        if (c.repaired) {
            EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
            EXPECT_TRUE(lines[0].message.find(std::string("\"") + c.key + "\"") != std::string::npos)
                << lines[0].message;
        }
        // Nothing written: the same keys, and the key still holds what was put there.
        EXPECT_EQ(k.store.all().size(), keysBefore);
        auto now = k.store.lookup(c.key);
        ASSERT_TRUE(now);
        // For an integer case both f members are expected to be plain numbers, so this passes and
        // the full comparison below does the work. For a NaN case this is the only check on the
        // value.
        EXPECT_EQ(std::isnan(now->f), std::isnan(c.stored.f));  // NaN is never equal to itself
        if (!std::isnan(c.stored.f)) {
            EXPECT_EQ(*now, c.stored);
        }
    }
}

// The two setters treat bad input differently. A bad balance is refused, leaving the earlier 300
// and one error line, while a bad rating is still written after being brought into range: 150 is
// stored as 100, and -3 and NaN as 0.
TEST(GameManagerTampered, NoWriteLeavesABalanceBelowZeroOrARatingOutsideItsRange) {
    GameKit k;
    game::GameManager& gm = k.makeManager();
    gm.Money(300);
    for (float bad : {-1.0f, -1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        k.logs.clear();
        gm.Money(bad);
        EXPECT_EQ(storedFloat(k.store, "Money"), 300.0f) << bad;
        EXPECT_EQ(k.errorLines().size(), 1u) << bad;
    }
    // Large but finite, so it is accepted: infinity is refused for not being a number of money,
    // not for its size.
    gm.Money(1e30f);
    EXPECT_EQ(storedFloat(k.store, "Money"), 1e30f);

    struct Case {
        float rating, stored;
    };
    for (const Case& c :
         {Case{150, 100}, Case{-3, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{62.5f, 62.5f}}) {
        gm.UpdatingRating(c.rating);
        EXPECT_EQ(storedFloat(k.store, "Level Rating0"), c.stored) << c.rating;
    }
}

// A plain increment would turn -3 into -2; the count is taken as 0 first, so 1 is written. The
// seed goes into inner to keep it out of the journal.
TEST(GameManagerTampered, ARaiseOfANegativeCountStartsFromNone) {
    JournalStore store;
    store.inner.setInt("UnlockedLevel", -3);
    GameKit k(&store);
    game::GameManager& gm = k.makeManager();
    gm.UpdatingUnlockedLevel();
    EXPECT_EQ(store.journal, (std::vector<std::string>{"set UnlockedLevel 1", "flush"}));
    // Exactly one error line: the repair of the negative count must not appear at this level.
    EXPECT_EQ(k.errorLines(), std::vector<std::string>{"New level unlocked 1"});
}

TEST(GameManagerInstance, ASecondCopyRemovesItselfAndTheFirstKeepsItsState) {
    GameKit k;
    k.start();
    game::GameManager& first = k.manager();
    // These values differ from a new manager's levelNo of 0 and so on, so that a replacement or a
    // reset of the first copy would show up below.
    first.levelNo = 5;
    first.gunNumber = 2;
    first.doubleRewardCheck = true;
    game::AdsPlugin* ads = game::AdsPlugin::Instance();
    game::Adds* adds = game::Adds::Instance();

    // The splash scene loaded again brings a manager, an ad service and an Adds of its own.
    k.world.loadScene("Splash");
    // Gives the copies from the reloaded scene frames in which to remove themselves before the
    // objects are counted.
    k.frames(2);
    auto managers = k.world.findAll<game::GameManager>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], &first);
    EXPECT_EQ(game::GameManager::Instance(), &first);
    EXPECT_EQ(k.world.findAll<game::AdsPlugin>(), std::vector<game::AdsPlugin*>{ads});
    EXPECT_EQ(k.world.findAll<game::Adds>(), std::vector<game::Adds*>{adds});
    EXPECT_EQ(first.levelNo, 5);
    EXPECT_EQ(first.gunNumber, 2);
    EXPECT_TRUE(first.doubleRewardCheck);
    // One handler, not two: a removed copy must not leave its own on the surviving ad service, or
    // a reward could be handled twice.
    EXPECT_EQ(ads->onCompleteRewardedVideo.size(), 1u);
    // And the kept objects are still there after the next scene.
    k.world.loadScene("Main Menu");
    k.frames(1);
    EXPECT_EQ(game::GameManager::Instance(), &first);
}

// levelNo counts from 0 while the events count from 1, so 0 is sent as "1" and 9 as "10". The
// second case also covers a number with two digits.
TEST(GameManagerQuit, QuittingSendsTheThreeExitEventsWithTheMissionNumber) {
    struct Case {
        int levelNo;
        const char* n;
    };
    for (const Case& c : {Case{0, "1"}, Case{9, "10"}}) {
        GameKit k;
        k.start();
        k.manager().levelNo = c.levelNo;
        // Drops what the launch itself sent, so the comparison below covers the quit alone,
        // including the order of the three events.
        k.analytics.clear();
        k.world.quit();
        std::string exit = std::string("GameExit") + c.n;
        EXPECT_EQ(k.analytics.events(),
                  (gametest::Events{gametest::group(exit), gametest::withParam("GameExit", "GameExit", c.n),
                                    gametest::bare(exit)}));
        // The exit is reported to analytics but leaves no key of that name in the settings.
        EXPECT_FALSE(k.store.lookup("GameExit"));
    }
}

TEST(GameManagerOverlays, PanelsAreChildrenZeroAndOneOfTheCanvas) {
    GameKit k;
    game::GameManager& gm = k.makeManager();
    engine::SceneObject& loading = *gm.canvas->child(0);
    engine::SceneObject& block = *gm.canvas->child(1);
    gm.ActiveLoading();
    EXPECT_TRUE(loading.activeSelf());
    EXPECT_FALSE(block.activeSelf());
    // The block panel goes on before the loading panel goes off, so both are on for a moment;
    // hiding one must not touch the other.
    gm.ActiveBlockPannel();
    gm.InActiveLoading();
    EXPECT_FALSE(loading.activeSelf());
    EXPECT_TRUE(block.activeSelf());
    gm.InActiveBlockPannel();
    EXPECT_FALSE(block.activeSelf());
}

TEST(GameManagerMusic, ActiveMusicPlaysTheManagersSourceAndInActiveMusicStopsIt) {
    GameKit k;
    // The clip lasts 30 seconds and the test advances 1, which is 8 frames of 0.125, so the source
    // cannot have stopped by reaching its end.
    k.audio.silentBackend()->defineClip("theme", 30);
    k.start();
    game::GameManager& gm = k.manager();
    gm.aud->clip = "theme";
    gm.ActiveMusic();
    k.advance(1);
    EXPECT_TRUE(gm.aud->isPlaying());
    gm.InActiveMusic();
    EXPECT_FALSE(gm.aud->isPlaying());
}

TEST(GameManagerRateUs, OpensTheStorePage) {
    GameKit k;
    game::GameManager& gm = k.makeManager();
    gm.RateUs();
    // The recording device keeps the address it was asked to open, and comparing the whole list
    // also rules out a second opening.
    EXPECT_EQ(k.device.opened, std::vector<std::string>{gm.storePageAddress});
}

}  // namespace
