// Gyro aiming and the rumbles: the device's turn rate turns the view by its own speed when
// the player has asked for it, and a shot, a hit and a wound each rumble once, strongest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/haptics.hpp"
#include "engine/math.hpp"
#include "engine/preferences.hpp"
#include "fps/player_controller.hpp"
#include "fps/rumble.hpp"
#include "fps/weapon.hpp"
#include "tests/fps/fps_kit.hpp"

namespace {

using fpstest::Kit;
using fpstest::PlayerParts;

TEST(GyroAim, TheDevicesTurnTurnsTheViewOnlyWhenAskedForAtItsOwnSpeed) {
    // About 11.46 degrees: 57.3 degrees a second over 0.2 s.
    const float tenth = engine::degrees(1) * 0.2f;  // one radian a second for ten frames of 0.02 s
    struct Case {
        const char* name;
        bool offered, on;
        float speed;
        bool invertY;
        engine::Input::Rates rates;
        float yaw, pitch;
    };
    // A positive y rate is a turn to the left and lowers the yaw. The row at twice the speed
    // halves the rate, so 0.5 x 2 gives the same angle as the plain row with the opposite sign.
    for (const Case& c : {
             Case{"off by default", true, false, 1, false, {0, 1, 0}, 0, 0},
             Case{"no preferences", false, true, 1, false, {0, 1, 0}, 0, 0},
             Case{"turned left", true, true, 1, false, {0, 1, 0}, -tenth, 0},
             Case{"turned right, twice as fast", true, true, 2, false, {0, -0.5f, 0}, tenth, 0},
             Case{"top tipped toward the player", true, true, 1, false, {1, 0, 0}, 0, -tenth},
             Case{"inverted look is for the thumbs", true, true, 1, true, {1, 0, 0}, 0, -tenth},
             Case{"a roll turns nothing", true, true, 1, false, {0, 0, 3}, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        Kit k;
        engine::Preferences prefs;
        prefs.gyroAim = c.on;
        prefs.gyroSensitivity = c.speed;
        prefs.invertY = c.invertY;
        // Without this the gyro setting is on but the world has no preferences to read it from,
        // and the view must stay still.
        if (c.offered) k.world.services().set<engine::Preferences>(&prefs);
        k.floor();
        PlayerParts p = k.player({0, 0, 0});
        k.frames(2);
        k.world.input().setGyro(c.rates);
        k.frames(10);
        k.world.input().setGyro({});
        k.frames(3);  // a device at rest turns nothing more
        EXPECT_NEAR(p.pc->yaw(), c.yaw, 1e-3f);
        EXPECT_NEAR(p.pc->pitch(), c.pitch, 1e-3f);
        // The preferences are destroyed before the kit, being declared after it, so the world must
        // let go of the pointer first.
        k.world.services().set<engine::Preferences>(nullptr);
    }
}

// Stands in for the device and keeps what it was asked to play. The cause is copied into a string
// because a view need not outlive the call; the last argument is not recorded.
struct Recorded final : engine::Haptics {
    std::vector<std::string> causes;
    std::vector<float> strengths;
    void rumble(std::string_view cause, float strength, float) override {
        causes.emplace_back(cause);
        strengths.push_back(strength);
    }
};

TEST(Rumble, EachShotHitAndWoundRumblesOnceAndTheStrongestOfAFrameWins) {
    struct Step {
        const char* name;
        int shots, hits, wounds;  // what the counters gained since the step before
        bool otherGun;            // drawn in place of the gun before
        bool hapticsOn;
        const char* cause;  // the rumble asked for, or null
    };
    // The counters run on from row to row, so the order matters. Drawing another gun brings a jump
    // of 5 shots and 3 hits that must stay silent, as they were not made since the last look.
    // After the row with vibration off, a single shot gives "fire" and not "damage", which shows
    // that the gains made meanwhile were taken in and not saved up.
    const Step steps[] = {
        {"nothing yet", 0, 0, 0, false, true, nullptr},
        {"a shot", 1, 0, 0, false, true, "fire"},
        {"two shots in a frame", 2, 0, 0, false, true, "fire"},
        {"a shot that lands", 1, 1, 0, false, true, "hit"},
        {"wounded while landing one", 1, 1, 1, false, true, "damage"},
        {"wounded", 0, 0, 2, false, true, "damage"},
        {"another gun's count", 5, 3, 0, true, true, nullptr},
        {"vibration off", 1, 1, 1, false, false, nullptr},
        {"back on", 1, 0, 0, false, true, "fire"},
    };
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    Recorded rec;
    engine::Preferences prefs;
    k.world.services().set<engine::Haptics>(&rec);
    k.world.services().set<engine::Preferences>(&prefs);
    fps::RumbleWatch watch;
    fps::Gun* gun = p.gun;
    int wounds = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The swap lasts, so the rows after it go on counting on the spare gun.
        if (s.otherGun) gun = gun == p.gun ? p.spare : p.gun;
        gun->shotsFired += s.shots;
        gun->enemyHits += s.hits;
        wounds += s.wounds;
        prefs.haptics = s.hapticsOn;
        rec.causes.clear();
        // One call stands for one frame, so several gains in a row must come out as a single
        // rumble.
        watch.update(k.world, gun, wounds);
        EXPECT_EQ(rec.causes, s.cause ? std::vector<std::string>{s.cause} : std::vector<std::string>{});
    }
    k.world.services().set<engine::Preferences>(nullptr);
    k.world.services().set<engine::Haptics>(nullptr);
}

TEST(Rumble, ThePlayerRumblesForItsOwnShotAndWoundWithoutBeingToldTo) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    Recorded rec;
    k.world.services().set<engine::Haptics>(&rec);
    k.frames(2);
    // Held for two frames and then released, which must give exactly one shot for the rumble count
    // to mean anything.
    k.world.input().setKey("mouse0", true);
    k.frames(2);
    k.world.input().setKey("mouse0", false);
    k.frames(2);
    ASSERT_EQ(p.gun->shotsFired, 1);
    EXPECT_EQ(rec.causes, std::vector<std::string>{"fire"});
    p.pc->ApplyDamage(10, nullptr, false);
    k.frames(2);
    // The record is not cleared in between, so this also shows that the shot did not rumble again.
    EXPECT_EQ(rec.causes, (std::vector<std::string>{"fire", "damage"}));
    EXPECT_GT(rec.strengths.back(), rec.strengths.front());  // a wound is felt more than a shot
    k.world.services().set<engine::Haptics>(nullptr);
}

}  // namespace
