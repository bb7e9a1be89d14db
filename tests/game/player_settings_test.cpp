// The player's preferences in the store: what each stored value reads as, and the
// game-state object offering them from the start of the run.
#include <gtest/gtest.h>

#include <limits>

#include "game/game_state/player_settings.hpp"
#include "platform/settings_store.hpp"
#include "tests/game/game_kit.hpp"

namespace {

namespace keys = game::keys;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PlayerPreferences, StoredValuesReadWithinTheRangesAPlayerCanChoose) {
    struct Case {
        const char* name;
        float look;
        int invert;
        float fov;
        int cap;
        engine::Preferences expected;
    };
    for (const Case& c : {
             Case{"chosen", 2, 1, 75, 30, {2, true, 75, 30}},
             Case{"no cap", 1, 0, 60, 0, {1, false, 60, 0}},
             Case{"beyond the ends", 99, 2, 200, 1000, {3, false, 90, 120}},
             Case{"below the ends", -1, -1, 10, 10, {0.2f, false, 45, 30}},
             Case{"not numbers", kNaN, 0, kNaN, -5, {1, false, 60, 0}},
         }) {
        SCOPED_TRACE(c.name);
        platform::MemorySettingsStore store;
        store.setFloat(keys::LookSensitivity, c.look);
        store.setInt(keys::InvertY, c.invert);
        store.setFloat(keys::FieldOfView, c.fov);
        store.setInt(keys::FrameRateCap, c.cap);
        const engine::Preferences p = game::readPreferences(store);
        EXPECT_FLOAT_EQ(p.lookSensitivity, c.expected.lookSensitivity);
        EXPECT_EQ(p.invertY, c.expected.invertY);
        EXPECT_FLOAT_EQ(p.fieldOfView, c.expected.fieldOfView);
        EXPECT_EQ(p.frameRateCap, c.expected.frameRateCap);
    }
    platform::MemorySettingsStore fresh;
    const engine::Preferences d = game::readPreferences(fresh);
    EXPECT_EQ(d.frameRateCap, 60);
    EXPECT_FLOAT_EQ(d.fieldOfView, 60);
    game::writePreferences(fresh, {1.5f, true, 70, 0});
    EXPECT_EQ(fresh.getInt(keys::InvertY, -1), 1);
    EXPECT_EQ(game::readPreferences(fresh).frameRateCap, 0);
    EXPECT_FLOAT_EQ(game::readPreferences(fresh).lookSensitivity, 1.5f);
}

TEST(PlayerPreferences, TheGameStateObjectOffersWhatTheStoreHoldsFromItsStart) {
    gametest::GameKit k;
    k.store.setFloat(keys::LookSensitivity, 2);
    k.store.setInt(keys::FrameRateCap, 0);
    k.start();
    const auto* p = k.world.services().find<engine::Preferences>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, &k.manager().preferences);
    EXPECT_FLOAT_EQ(p->lookSensitivity, 2);
    EXPECT_EQ(p->frameRateCap, 0);
}

TEST(PlayerPreferences, TheHeadphoneSettingReachesTheAudioAtTheStart) {
    for (auto [stored, expected] : {std::pair{0, engine::audio::Hrtf::Auto},
                                    {1, engine::audio::Hrtf::Off},
                                    {2, engine::audio::Hrtf::On},
                                    {7, engine::audio::Hrtf::Auto}}) {
        gametest::GameKit k;
        k.store.setInt(keys::Headphones, stored);
        k.start();
        EXPECT_EQ(k.audio.hrtf(), expected) << stored;
    }
}

}  // namespace
