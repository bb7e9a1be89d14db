// The player's own look speed, inverted look and field of view, offered by the game as a
// service, over what the scene sets.
#include <gtest/gtest.h>

#include "engine/preferences.hpp"
#include "engine/render/scene_kinds.hpp"
#include "tests/fps/fps_kit.hpp"

namespace {

using fpstest::Kit;
using fpstest::PlayerParts;

struct Case {
    const char* name;
    bool offered;
    engine::Preferences preferences;
    float yawPerPixel, pitchPerPixel;  // times the scene's lookSensitivity
    float fieldOfView;
};

TEST(PlayerPreferences, LookAndFieldOfViewFollowThePreferencesWhenOffered) {
    // Default preferences must give the same result as none offered. Inverting flips the pitch
    // only: at speed 2.5 the yaw factor stays 2.5 and the pitch factor becomes -2.5.
    for (const Case& c : {Case{"none", false, {}, 1, 1, 60}, Case{"defaults", true, {}, 1, 1, 60},
                          Case{"faster, inverted, wide", true, {2.5f, true, 80, 60}, 2.5f, -2.5f, 80},
                          Case{"slower", true, {0.5f, false, 45, 0}, 0.5f, 0.5f, 45}}) {
        SCOPED_TRACE(c.name);
        Kit k;
        engine::Preferences preferences = c.preferences;
        if (c.offered) k.world.services().set<engine::Preferences>(&preferences);
        k.floor();
        PlayerParts p = k.player({0, 0, 0});
        k.frames(2);
        EXPECT_FLOAT_EQ(p.eye->get<engine::render::Camera>()->fieldOfView, c.fieldOfView);
        const float sens = p.pc->lookSensitivity;
        k.world.input().setAxis("mouse dx", 10);
        k.world.input().setAxis("mouse dy", 4);
        k.frames();
        // Zeroed before the second frame, so the 10 and 4 pixels count for one frame only.
        k.world.input().setAxis("mouse dx", 0);
        k.world.input().setAxis("mouse dy", 0);
        k.frames();
        EXPECT_FLOAT_EQ(p.pc->yaw(), 10 * sens * c.yawPerPixel);
        EXPECT_FLOAT_EQ(p.pc->pitch(), 4 * sens * c.pitchPerPixel);
        // The service is a bare pointer to the local above, which is destroyed before the kit
        // because it was declared after it. Clearing it keeps the world from holding a dangling
        // pointer during its teardown.
        k.world.services().set<engine::Preferences>(nullptr);
    }
}

}  // namespace
