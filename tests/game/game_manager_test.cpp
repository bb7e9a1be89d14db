#include <gtest/gtest.h>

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

std::optional<float> storedFloat(platform::SettingsStore& s, std::string_view key) {
    auto v = s.lookup(key);
    if (!v) return std::nullopt;
    return v->asFloat();
}

TEST(GameManagerStart, EveryStartWritesEnergyAndAudioLevelsWhateverTheLastRunLeft) {
    struct Case {
        const char* name;
        void (*seed)(platform::SettingsStore&);
    };
    const Case cases[] = {
        {"empty store", [](platform::SettingsStore&) {}},
        {"earlier run", [](platform::SettingsStore& s) {
             s.setInt("TotalEnergy", 3);
             s.setFloat("Music Intensity", 0.1f);
             s.setFloat("Sound Intensity", 0);
         }},
    };
    for (const Case& c : cases) {
        GameKit k;
        c.seed(k.store);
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
        gm.UpdatingRating(80.0f + static_cast<float>(mission));
    }
    EXPECT_EQ(storedFloat(k.store, "Level Rating7"), 87.0f);
    EXPECT_EQ(storedFloat(k.store, "Level Rating12"), 92.0f);
    EXPECT_EQ(gm.GettingRating(7), 87.0f);
    EXPECT_EQ(gm.GettingRating(3), 0.0f);  // never completed
    EXPECT_FALSE(k.store.lookup("Level Rating 12"));
    EXPECT_FALSE(k.store.lookup("Level Rating012"));
}

TEST(GameManagerKeys, AbsentKeysReadAsTheirDefaults) {
    GameKit k;
    game::GameManager& gm = k.makeManager();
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
    std::vector<std::string> journal;
    std::int32_t getInt(std::string_view k, std::int32_t d) override { return inner.getInt(k, d); }
    void setInt(std::string_view k, std::int32_t v) override {
        journal.push_back("set " + std::string(k) + " " + std::to_string(v));
        inner.setInt(k, v);
    }
    float getFloat(std::string_view k, float d) override { return inner.getFloat(k, d); }
    void setFloat(std::string_view k, float v) override { inner.setFloat(k, v); }
    void flush() override { journal.push_back("flush"); }
    std::optional<StoredValue> lookup(std::string_view k) override { return inner.lookup(k); }
    std::map<std::string, StoredValue> all() override { return inner.all(); }
    platform::MemorySettingsStore inner;
};

TEST(GameManagerUnlock, RaisesByOneFlushesThenLogsTheNewCount) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t after;
    };
    const Case cases[] = {{std::nullopt, 1}, {7, 8}, {std::numeric_limits<std::int32_t>::max(),
                                                       std::numeric_limits<std::int32_t>::max()}};
    for (const Case& c : cases) {
        JournalStore store;
        if (c.stored) store.inner.setInt("UnlockedLevel", *c.stored);
        GameKit k(&store);
        game::GameManager& gm = k.makeManager();
        k.logs.clear();
        gm.UpdatingUnlockedLevel();
        EXPECT_EQ(store.journal, (std::vector<std::string>{"set UnlockedLevel " + std::to_string(c.after), "flush"}));
        EXPECT_EQ(gm.GettingUnlockedLevels(), c.after);
        auto lines = k.logs.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        EXPECT_EQ(lines[0].message, "New level unlocked " + std::to_string(c.after));
    }
}

TEST(GameManagerInstance, ASecondCopyRemovesItselfAndTheFirstKeepsItsState) {
    GameKit k;
    k.start();
    game::GameManager& first = k.manager();
    first.levelNo = 5;
    first.gunNumber = 2;
    first.doubleRewardCheck = true;
    game::AdsPlugin* ads = game::AdsPlugin::Instance();
    game::Adds* adds = game::Adds::Instance();

    // The splash scene loaded again brings a manager, an ad service and an Adds of its own.
    k.world.loadScene("Splash");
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
    EXPECT_EQ(ads->onCompleteRewardedVideo.size(), 1u);
    // And the kept objects are still there after the next scene.
    k.world.loadScene("Main Menu");
    k.frames(1);
    EXPECT_EQ(game::GameManager::Instance(), &first);
}

TEST(GameManagerQuit, QuittingSendsTheThreeExitEventsWithTheMissionNumber) {
    struct Case {
        int levelNo;
        const char* n;
    };
    for (const Case& c : {Case{0, "1"}, Case{9, "10"}}) {
        GameKit k;
        k.start();
        k.manager().levelNo = c.levelNo;
        k.analytics.clear();
        k.world.quit();
        std::string exit = std::string("GameExit") + c.n;
        EXPECT_EQ(k.analytics.events(), (gametest::Events{gametest::group(exit), gametest::withParam("GameExit", "GameExit", c.n),
                                                          gametest::bare(exit)}));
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
    gm.ActiveBlockPannel();
    gm.InActiveLoading();
    EXPECT_FALSE(loading.activeSelf());
    EXPECT_TRUE(block.activeSelf());
    gm.InActiveBlockPannel();
    EXPECT_FALSE(block.activeSelf());
}

TEST(GameManagerMusic, ActiveMusicPlaysTheManagersSourceAndInActiveMusicStopsIt) {
    GameKit k;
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
    EXPECT_EQ(k.device.opened, std::vector<std::string>{gm.storePageAddress});
}

}  // namespace
