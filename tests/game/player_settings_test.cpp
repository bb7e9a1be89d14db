// The player's preferences in the store: what each stored value reads as, and the
// game-state object offering them from the start of the run.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "engine/log.hpp"
#include "engine/touch_layout.hpp"

#include "game/game_state/player_settings.hpp"
#include "platform/settings_store.hpp"
#include "tests/game/game_kit.hpp"

namespace {

namespace keys = game::keys;
// NaN slips through a plain range check, since every ordered comparison with it is false. The
// tests therefore store it to see that a reading falls back to a usable value.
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
    // The rows show the ranges: look speed 0.2 to 3, field of view 45 to 90, frame cap 30 to 120.
    // A cap of 0 means none and is not lifted to 30, and -5 reads as none too, while 10 becomes
    // 30. Invert is on for 1 alone, so 2 and -1 read as off. NaN gives the defaults, 1 and 60.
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
    // With nothing stored the cap is 60, which differs from a stored 0.
    platform::MemorySettingsStore fresh;
    const engine::Preferences d = game::readPreferences(fresh);
    EXPECT_EQ(d.frameRateCap, 60);
    EXPECT_FLOAT_EQ(d.fieldOfView, 60);
    game::writePreferences(fresh, {1.5f, true, 70, 0});
    EXPECT_EQ(fresh.getInt(keys::InvertY, -1), 1);
    // The 0 just written must come back as no cap and not be taken for a missing value, which
    // would read as 60.
    EXPECT_EQ(game::readPreferences(fresh).frameRateCap, 0);
    EXPECT_FLOAT_EQ(game::readPreferences(fresh).lookSensitivity, 1.5f);
}

TEST(PlayerPreferences, AimAssistGyroVibrationAndLookAccelerationReadWithinTheirRangesAndWriteBack) {
    struct Case {
        const char* name;
        float assist, scoped, gyroSpeed;
        int gyro, haptics;
        float wantAssist, wantScoped, wantGyroSpeed;
        bool wantGyro, wantHaptics;
        float acceleration = 0, wantAcceleration = 0;
    };
    // Aim assist and look acceleration are held to 0 to 1, the two sensitivities to 0.2 to 3. NaN
    // gives each its default: 0.5 for assist, 1 for the sensitivities, 0 for acceleration. The
    // switches treat odd numbers in opposite ways: gyro is on for 1 alone, so 2 reads as off,
    // while vibration is off for 0 alone, so 5 and -1 read as on.
    for (const Case& c : {
             Case{"chosen", 0.25f, 2, 1.5f, 1, 0, 0.25f, 2, 1.5f, true, false, 0.6f, 0.6f},
             Case{"beyond the ends", 7, 9, 9, 2, 5, 1, 3, 3, false, true, 4, 1},
             Case{"below the ends", -1, 0, 0, 0, 1, 0, 0.2f, 0.2f, false, true, -2, 0},
             Case{"not numbers", kNaN, kNaN, kNaN, -1, -1, 0.5f, 1, 1, false, true, kNaN, 0},
         }) {
        SCOPED_TRACE(c.name);
        platform::MemorySettingsStore store;
        store.setFloat(keys::AimAssist, c.assist);
        store.setFloat(keys::ScopedLookSensitivity, c.scoped);
        store.setFloat(keys::GyroSensitivity, c.gyroSpeed);
        store.setInt(keys::GyroAim, c.gyro);
        store.setInt(keys::Haptics, c.haptics);
        store.setFloat(keys::LookAcceleration, c.acceleration);
        const engine::Preferences p = game::readPreferences(store);
        EXPECT_FLOAT_EQ(p.lookAcceleration, c.wantAcceleration);
        EXPECT_FLOAT_EQ(p.aimAssist, c.wantAssist);
        EXPECT_FLOAT_EQ(p.scopedLookSensitivity, c.wantScoped);
        EXPECT_FLOAT_EQ(p.gyroSensitivity, c.wantGyroSpeed);
        EXPECT_EQ(p.gyroAim, c.wantGyro);
        EXPECT_EQ(p.haptics, c.wantHaptics);
        // A second, empty store makes sure that what is read back comes from writePreferences and
        // not from the raw values set above.
        platform::MemorySettingsStore again;
        game::writePreferences(again, p);
        const engine::Preferences back = game::readPreferences(again);
        EXPECT_FLOAT_EQ(back.aimAssist, p.aimAssist);
        EXPECT_EQ(back.gyroAim, p.gyroAim);
        EXPECT_EQ(back.haptics, p.haptics);
        EXPECT_FLOAT_EQ(back.lookAcceleration, p.lookAcceleration);
    }
    platform::MemorySettingsStore fresh;
    const engine::Preferences d = game::readPreferences(fresh);
    EXPECT_FALSE(d.gyroAim);  // off until asked for
    EXPECT_EQ(d.lookAcceleration, 0);
    EXPECT_TRUE(d.haptics);
    EXPECT_FALSE(d.touchLayout.custom);
}

// A stored layout is used whole or not at all; each refusal is one line naming the fault.
TEST(PlayerPreferences, AStoredTouchLayoutThatCannotBeUsedReadsAsTheStandardOneWithOneLine) {
    using engine::TouchControlId;
    // Starts from the standard layout and changes a single control, so a refusal can only come
    // from that control's place. The custom flag marks the layout as the player's own.
    auto layoutWith = [](TouchControlId c, engine::TouchPlace p) {
        engine::TouchLayout l = engine::TouchLayout::standard();
        l.custom = true;
        l[c] = p;
        return l;
    };
    const engine::TouchLayout moved = layoutWith(TouchControlId::Fire, {0.5f, 0.5f, 120});
    engine::TouchLayout left = engine::TouchLayout::leftHanded();
    // Flagged like the layouts from layoutWith, because the reading is expected to equal what was
    // stored.
    left.custom = true;
    struct Case {
        const char* name;
        engine::TouchLayout stored;
        const char* said;  // the fault the line names, or null when the layout is used
    };
    // A place is the control's centre as fractions of a 1280 x 720 screen, then its size. Fire at
    // 0.99 has its centre at 1267.2, and half of 120 more reaches 1327.2, past 1280. The smallest
    // size depends on the control: 120 is fine for a button, whose least is 80, but too small for
    // the Move Pad, which needs 160.
    const Case cases[] = {
        {"moved", moved, nullptr},
        {"left-handed", left, nullptr},
        {"off the right edge", layoutWith(TouchControlId::Fire, {0.99f, 0.5f, 120}), "Fire is off the screen"},
        {"above the top", layoutWith(TouchControlId::Use, {0.5f, -0.2f, 120}), "Use is off the screen"},
        {"on the aim button", layoutWith(TouchControlId::Fire, engine::TouchLayout::standard()[TouchControlId::Aim]),
         "Fire overlaps Aim"},
        {"too small", layoutWith(TouchControlId::Reload, {0.5f, 0.5f, 40}), "Reload is smaller than 80"},
        {"pad too small", layoutWith(TouchControlId::MovePad, {0.2f, 0.6f, 120}), "Move Pad is smaller than 160"},
        {"too large", layoutWith(TouchControlId::MovePad, {0.5f, 0.5f, 700}), "Move Pad is larger than 360"},
        {"not a number", layoutWith(TouchControlId::Crouch, {kNaN, 0.5f, 120}), "Crouch is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettingsStore store;
        game::writeTouchLayout(store, c.stored);
        engine::Log log;
        // Attached before the reading, so that it catches the line written while the layout is
        // being judged.
        engine::LogCapture lines(log);
        const engine::TouchLayout read = game::readPreferences(store, &log).touchLayout;
        if (!c.said) {
            EXPECT_EQ(read, c.stored);
            EXPECT_TRUE(lines.lines().empty());
            continue;
        }
        EXPECT_EQ(read, engine::TouchLayout::standard());
        // Stops the test here if there is no line, since the next check reads the first one.
        ASSERT_EQ(lines.lines().size(), 1u);
        EXPECT_NE(lines.lines()[0].message.find(c.said), std::string::npos) << lines.lines()[0].message;
    }
    // Half a layout (a key lost) is no layout either; a reset takes the player's places away.
    platform::MemorySettingsStore store;
    game::writeTouchLayout(store, moved);
    // Spoils one number of an otherwise good layout. The same layout written again below is
    // accepted, so this one key is what turned it down.
    store.setFloat(game::touchPlaceKey(TouchControlId::Aim, "X"), kNaN);
    EXPECT_FALSE(game::readTouchLayout(store).custom);
    game::writeTouchLayout(store, moved);
    EXPECT_TRUE(game::readTouchLayout(store).custom);
    game::writeTouchLayout(store, engine::TouchLayout::standard());
    // The fallback of -1 shows that the reset stores a 0 and does not merely leave the key out.
    EXPECT_EQ(store.getInt(keys::TouchLayoutCustom, -1), 0);
    EXPECT_FALSE(game::readTouchLayout(store).custom);
}

TEST(TouchLayout, TheStandardAndLeftHandedLayoutsFitAndMirrorEachOther) {
    using engine::TouchControlId;
    const engine::TouchLayout standard = engine::TouchLayout::standard();
    EXPECT_EQ(standard.fault(), std::nullopt);
    EXPECT_EQ(engine::TouchLayout::leftHanded().fault(), std::nullopt);
    EXPECT_EQ(standard.mirrored().mirrored(), standard);
    EXPECT_FALSE(standard.lookOnLeft());
    EXPECT_TRUE(engine::TouchLayout::leftHanded().lookOnLeft());
    EXPECT_FLOAT_EQ(engine::TouchLayout::leftHanded()[TouchControlId::Fire].x, 120.0f / 1280);
    // Kept on the screen and within the sizes, whatever a drag asks for.
    struct Case {
        TouchControlId control;
        engine::TouchPlace asked, got;
    };
    // Size is settled first and the centre is then kept half a size from the edges: 100 at (-1, 2)
    // ends at 50/1280 and 1 - 50/720. A size of 100 stays for Fire but grows to 160 for the Move
    // Pad. NaN gives the middle of the screen and the smallest size.
    for (const Case& c : {
             Case{TouchControlId::Fire, {0.5f, 0.5f, 100}, {0.5f, 0.5f, 100}},
             Case{TouchControlId::Fire, {-1, 2, 100}, {50.0f / 1280, 1 - 50.0f / 720, 100}},
             Case{TouchControlId::Fire, {0.5f, 0.5f, 10}, {0.5f, 0.5f, 80}},
             Case{TouchControlId::MovePad, {0.5f, 0.5f, 100}, {0.5f, 0.5f, 160}},
             Case{TouchControlId::MovePad, {0.5f, 0.5f, 9000}, {0.5f, 0.5f, 360}},
             Case{TouchControlId::Use, {kNaN, kNaN, kNaN}, {0.5f, 0.5f, 80}},
         }) {
        const engine::TouchPlace got = engine::TouchLayout::clamped(c.control, c.asked);
        EXPECT_FLOAT_EQ(got.x, c.got.x);
        EXPECT_FLOAT_EQ(got.y, c.got.y);
        EXPECT_FLOAT_EQ(got.size, c.got.size);
    }
}

TEST(PlayerPreferences, TheGameStateObjectOffersWhatTheStoreHoldsFromItsStart) {
    gametest::GameKit k;
    // Both values go in before start, because the object is expected to offer them from its start.
    k.store.setFloat(keys::LookSensitivity, 2);
    k.store.setInt(keys::FrameRateCap, 0);
    k.start();
    const auto* p = k.world.services().find<engine::Preferences>();
    ASSERT_NE(p, nullptr);
    // The service is the manager's own member and not a copy, so whoever finds it sees later
    // changes to that member.
    EXPECT_EQ(p, &k.manager().preferences);
    EXPECT_FLOAT_EQ(p->lookSensitivity, 2);
    EXPECT_EQ(p->frameRateCap, 0);
}

// 0 leaves the choice to the audio, 1 turns the setting off and 2 turns it on. A number outside
// these, such as 7, reads as 0 does.
TEST(PlayerPreferences, TheHeadphoneSettingReachesTheAudioAtTheStart) {
    for (auto [stored, expected] : {std::pair{0, engine::audio::Hrtf::Auto},
                                    {1, engine::audio::Hrtf::Off},
                                    {2, engine::audio::Hrtf::On},
                                    {7, engine::audio::Hrtf::Auto}}) {
        // A new kit for each value, since the setting is applied by start.
        gametest::GameKit k;
        k.store.setInt(keys::Headphones, stored);
        k.start();
        EXPECT_EQ(k.audio.hrtf(), expected) << stored;
    }
}

}  // namespace
