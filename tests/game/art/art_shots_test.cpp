// Plays the art's screens through the shipped executable in an offscreen window and reads
// the screenshots back: the portraits and gun pictures are drawn art, not placeholders
// (placeholders are flat grey boxes), the mission shows the drawn gun, a killed soldier
// plays its death, and a scoped gun looks through its scope.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/offscreen_play.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

using offscreentest::Picture;
using offscreentest::Rgb;

// Skin and cloth under light, which no placeholder has: warm, with red above green above blue.
bool skin(Rgb c) { return c.r > 0.45f && c.r > c.g + 0.08f && c.g > c.b + 0.04f; }
// Gunmetal and polymer: darker than any panel or placeholder of the menus.
bool gunDark(Rgb c) { return c.max() < 0.2f; }
bool black(Rgb c) { return c.max() < 0.06f; }

class ArtShots : public testing::Test {
protected:
    static void SetUpTestSuite() {
        offscreentest::OffscreenPlay play =
            offscreentest::playOffscreen("ss-art-shots", SS_GAME_EXE, SS_CONTENT_DIR, SS_ART_SCRIPT, kWidth, kHeight);
        dir_ = play.dir;
        skip_ = play.noWindow;
        failure_ = play.failures;
        for (const json& e : play.events) {
            if (e.at("type") == "log" && e.at("level") == "error") {
                std::string m = e.at("message");
                // The mission's own progress lines come at error level; anything from a model is a fault.
                if (m.find("model") != std::string::npos || m.find("Model") != std::string::npos)
                    failure_ += "log: " + m + "\n";
            }
            if (e.at("type") == "get") gets_.push_back(e);
            if (e.at("type") == "screenshot") {
                const std::string file = e.at("file");
                if (!offscreentest::readPicture(dir_ / file, shots_[file])) failure_ += "cannot read " + file + "\n";
            }
        }
    }

    static void TearDownTestSuite() { offscreentest::keepIfFailed(dir_); }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_EQ(failure_, "");
    }

    static const Picture& shot(const std::string& file) {
        static Picture none;
        auto it = shots_.find(file);
        if (it == shots_.end()) {
            ADD_FAILURE() << "no screenshot " << file;
            return none;
        }
        return it->second;
    }

    static inline fs::path dir_;
    static inline std::string failure_, skip_;
    static inline std::map<std::string, Picture> shots_;
    static inline std::vector<json> gets_;
};

TEST_F(ArtShots, CharacterSelectionShowsBothCharacters) {
    const Picture& male = shot("character_male.png");
    const Picture& female = shot("character_female.png");
    // The chosen one stands between the cards: skin, and for her, fair hair.
    EXPECT_GT(male.count(0.3f, 0, 0.7f, 1, skin), 150) << "him";
    EXPECT_GT(female.count(0.3f, 0, 0.7f, 1, skin), 150) << "her";
    auto fair = [](Rgb c) { return c.r > 0.45f && c.g > 0.35f && c.b < 0.3f && c.r - c.b > 0.25f; };
    EXPECT_GT(female.count(0.3f, 0, 0.7f, 0.5f, fair), 40) << "her hair";
    EXPECT_LT(male.count(0.3f, 0, 0.7f, 0.5f, fair), 10) << "his cap";
}

TEST_F(ArtShots, EveryGunOfTheWeaponScreenIsItsRender) {
    std::vector<int> dark;
    for (int g = 0; g < 10; ++g) {
        const Picture& p = shot("gun" + std::to_string(g) + ".png");
        // The display sits left of the stats, under the title.
        dark.push_back(p.count(0.1f, 0.28f, 0.58f, 0.75f, gunDark));
        EXPECT_GT(dark.back(), 500) << "gun " << g << " draws a gun";
    }
    // Ten different outlines: no two neighbours cover the same area.
    for (int g = 1; g < 10; ++g)
        EXPECT_NE(dark[static_cast<std::size_t>(g)], dark[static_cast<std::size_t>(g - 1)]) << g;
}

TEST_F(ArtShots, TheMissionShowsTheDrawnGunAndASoldierDiesOnScreen) {
    const Picture& m = shot("mission.png");
    // Low right, where the drawn gun is held.
    EXPECT_GT(m.count(0.5f, 0.55f, 1, 1, gunDark), m.w * m.h / 80) << "the gun in view";
    EXPECT_LT(m.count(0, 0.55f, 0.3f, 1, gunDark), m.w * m.h / 200) << "and nothing of it low left";
    const Picture& d = shot("death.png");
    int changed = 0;
    for (int y = d.h / 3; y < d.h * 2 / 3; ++y)
        for (int x = d.w / 3; x < d.w * 2 / 3; ++x) {
            Rgb a = d.at(x, y), b = m.at(x, y);
            changed += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0.1f;
        }
    EXPECT_GT(changed, 100) << "the view turned to the soldier and he falls";
    ASSERT_FALSE(gets_.empty());
    std::string playing = gets_.back().at("value");
    EXPECT_EQ(playing.rfind("death", 0), 0u) << playing;
}

TEST_F(ArtShots, AScopedGunLooksThroughItsScope) {
    const Picture& s = shot("scope.png");
    for (auto [x, y] : {std::pair{0.02f, 0.02f}, {0.98f, 0.02f}, {0.02f, 0.98f}, {0.98f, 0.98f}, {0.5f, 0.01f}})
        EXPECT_TRUE(black(s.at(static_cast<int>(x * s.w), static_cast<int>(y * s.h)))) << x << "," << y;
    // Inside the ring, off the cross hairs, the world shows.
    EXPECT_LT(s.count(0.42f, 0.3f, 0.48f, 0.45f, black), 20);
    EXPECT_EQ(s.count(0.8f, 0.3f, 0.95f, 0.7f, [](Rgb c) { return !black(c); }), 0) << "the sides are dark";
}

// Pixels of a region that changed by more than `by` in any channel from one shot to another
// of the same view.
int changed(const Picture& a, const Picture& b, float x0, float y0, float x1, float y1, float by,
            const std::function<bool(Rgb before, Rgb after)>& also = nullptr) {
    int n = 0;
    for (int y = static_cast<int>(y0 * a.h); y < static_cast<int>(y1 * a.h); ++y)
        for (int x = static_cast<int>(x0 * a.w); x < static_cast<int>(x1 * a.w); ++x) {
            Rgb p = a.at(x, y), q = b.at(x, y);
            const bool moved = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > by;
            n += moved && (!also || also(p, q));
        }
    return n;
}
// Brighter, and warm: the light of a flash, a tracer or a fire.
bool warmer(Rgb before, Rgb after) { return after.r > before.r + 0.15f && after.r >= after.b; }

TEST_F(ArtShots, TheSelectionScreensTurnTheirPictures) {
    const Picture& her = shot("character_female.png");
    const Picture& later = shot("character_female_later.png");
    EXPECT_GT(changed(her, later, 0.3f, 0.1f, 0.7f, 0.9f, 0.15f), 800) << "she has turned";
    EXPECT_GT(later.count(0.3f, 0, 0.7f, 1, skin), 100) << "and is still herself";
    const Picture& gun = shot("gun0.png");
    const Picture& rocked = shot("gun0_later.png");
    EXPECT_GT(changed(gun, rocked, 0.1f, 0.28f, 0.58f, 0.75f, 0.1f), 300) << "the gun rocks";
    EXPECT_GT(rocked.count(0.1f, 0.28f, 0.58f, 0.75f, gunDark), 500);
}

// The windowed run keeps real time, so a loaded machine may draw the frame after a shot a
// third of a second late: this looks for what lasts that long, the glow and smoke at the
// muzzle. The two-frame flash, the tracer and the case (out of view within a third of a
// second) are checked frame by frame in the render and shot tests.
TEST_F(ArtShots, AShotSmokesAtTheMuzzle) {
    const Picture& aim = shot("aim.png");
    const Picture& fired = shot("shot.png");
    // Low right, round the drawn pistol's muzzle.
    EXPECT_GT(changed(aim, fired, 0.5f, 0.4f, 0.75f, 0.65f, 0.08f), 40) << "glow and smoke at the muzzle";
    // Away from the gun, the yard as it was.
    EXPECT_LT(changed(aim, fired, 0, 0.6f, 0.3f, 1, 0.15f), 20);
}

TEST_F(ArtShots, AShotRaisesDustWhereItLands) {
    const Picture& crate = shot("crate.png");
    const Picture& hit = shot("impact.png");
    // Round the sights, on the crate: pale dust over the wood.
    auto paler = [](Rgb before, Rgb after) { return after.b > before.b + 0.1f; };
    EXPECT_GT(changed(crate, hit, 0.44f, 0.42f, 0.56f, 0.58f, 0.1f, paler), 30);
}

TEST_F(ArtShots, AnExplosionFillsItsPlaceWithFireAndSmoke) {
    const Picture& calm = shot("calm.png");
    const Picture& boom = shot("explosion.png");
    EXPECT_GT(changed(calm, boom, 0.35f, 0.25f, 0.65f, 0.6f, 0.15f, warmer), 400) << "fire";
    EXPECT_LT(changed(calm, boom, 0, 0.75f, 0.25f, 1, 0.15f), 20) << "far from it, nothing";
}

}  // namespace
