// The level kit as a player sees it: the shipped executable draws the gallery scenes (every
// piece in rows) at 1280x720 offscreen, once in each district's light, and the pictures are
// kept under the build folder (kit-gallery/) for a look.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/game/offscreen_play.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using offscreentest::Picture;
using offscreentest::Rgb;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const char* const kDistricts[] = {"Harbour", "Mountain"};

float diff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

class KitGallery : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* district : kDistricts) {
            offscreentest::OffscreenPlay play =
                offscreentest::playOffscreen("ss-kit-gallery", SS_GAME_EXE, SS_CONTENT_DIR, SS_KIT_SCRIPT, kWidth,
                                             kHeight, std::string("--scene 'Kit Gallery ") + district + "'");
            if (!play.noWindow.empty()) skip_ = play.noWindow;
            failure_ += play.failures;
            for (const json& e : play.events)
                if (e.at("type") == "log" && e.at("level") == "error") failure_ += "log: " + e.dump() + "\n";
            const fs::path shot = play.dir / "kit_gallery.png";
            if (skip_.empty() && !offscreentest::readPicture(shot, shots_[district]))
                failure_ += std::string("no picture of the ") + district + "\n";
            std::error_code ec;
            fs::create_directories(SS_KIT_OUT, ec);
            if (skip_.empty())
                fs::copy_file(shot, fs::path(SS_KIT_OUT) / (std::string("kit_") + district + ".png"),
                              fs::copy_options::overwrite_existing, ec);
            dirs_.push_back(play.dir);
        }
    }
    static void TearDownTestSuite() {
        for (const fs::path& d : dirs_) offscreentest::keepIfFailed(d);
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_EQ(failure_, "");
    }
    static inline std::string failure_, skip_;
    static inline std::map<std::string, Picture> shots_;
    static inline std::vector<fs::path> dirs_;
};

TEST_F(KitGallery, TheSkyGradesFromItsColourOverheadToAWarmOrPaleHorizon) {
    for (const char* district : kDistricts) {
        const Picture& p = shots_[district];
        // Over the water on the left, where nothing stands against the sky.
        Rgb top = p.at(p.w / 4, 2), low = p.at(p.w / 4, p.h / 5);
        EXPECT_GT(top.b, top.r + 0.1f) << district << ": blue overhead";
        EXPECT_GT(top.b - top.r, low.b - low.r + 0.06f) << district << ": paler or warmer towards the horizon";
        EXPECT_GT(low.r, top.r + 0.05f) << district;
    }
}

TEST_F(KitGallery, EveryRowOfPiecesStandsOutFromTheGround) {
    for (const char* district : kDistricts) {
        const Picture& p = shots_[district];
        // The ground shows in the near corners, in front of the first row.
        Rgb ground = p.at(p.w / 2 + p.w / 3, p.h - 20);
        // Each row of the gallery is a band across the picture: something in each differs.
        for (auto [y0, y1] : {std::pair{0.62f, 0.7f}, {0.49f, 0.56f}, {0.4f, 0.47f}, {0.27f, 0.4f}}) {
            int pieces = p.count(0.2f, y0, 0.8f, y1, [&](Rgb c) { return diff(c, ground) > 0.1f; });
            int area = static_cast<int>(0.6f * (y1 - y0) * p.w * p.h);
            EXPECT_GT(pieces, area / 8) << district << " band " << y0;
        }
    }
}

TEST_F(KitGallery, TheTwoDistrictsReadApartAtAGlance) {
    const Picture& a = shots_["Harbour"];
    const Picture& b = shots_["Mountain"];
    ASSERT_EQ(a.w, b.w);
    int apart = 0, n = 0;
    for (int y = 0; y < a.h; y += 8)
        for (int x = 0; x < a.w; x += 8, ++n) apart += diff(a.at(x, y), b.at(x, y)) > 0.08f;
    EXPECT_GT(apart, n / 2) << "most of the picture changes with the light";
}

}  // namespace
