// Every model the art scripts made reads cleanly and keeps to art/STYLE.md's budgets, and
// the soldiers have every clip the game asks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/anim/model_asset.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kContent = TESTS_GAME_CONTENT;

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(ShippedModels, ReadAndKeepToTheirBudgets) {
    int characters = 0;
    for (const auto& e : fs::directory_iterator(kContent / "models")) {
        if (e.path().extension() != ".glb") continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        engine::anim::ModelAsset m;
        ASSERT_NO_THROW(m = engine::anim::ModelAsset::load(e.path()));
        std::size_t joints = 0;
        for (const auto& s : m.skins) joints = std::max(joints, s.joints.size());
        if (starts(name, "enemy_") || starts(name, "player_") || name == "hostage") {
            ++characters;
            EXPECT_LE(m.triangles, 3000);
            EXPECT_LE(joints, 40u);
            std::vector<std::string> want = {"idle", "walk",   "run",    "aim",    "fire",
                                             "hit",  "death1", "death2", "death3", "crouch"};
            if (name == "hostage")
                want = {"idle", "walk", "run", "hit", "death1", "death2", "death3", "crouch", "kneel"};
            for (const auto& clip : want) EXPECT_NE(m.clip(clip), nullptr) << "clip " << clip;
            if (name != "hostage") {
                EXPECT_GE(m.node("muzzle"), 0) << "shots leave from the gun's muzzle";
            }
        } else if (starts(name, "gun")) {
            EXPECT_LE(m.triangles, 2000);
        }
    }
    EXPECT_GE(characters, 2) << "two enemy looks at least";
}

TEST(ShippedModels, EveryDrawnGunHasItsMuzzleItsPortAndBothCharactersSleeves) {
    for (int g = 0; g < 10; ++g) {
        const std::string name = "gun" + std::to_string(g);
        SCOPED_TRACE(name);
        const auto m = engine::anim::ModelAsset::load(kContent / "models" / (name + ".glb"));
        for (const char* node : {"muzzle", "eject", "flash", "hands.ghost", "hands.viper"})
            EXPECT_GE(m.node(node), 0) << node;
        // The port sits behind the muzzle, on the right (+x in the game's space).
        const auto at = [&](const char* n) { return m.nodes[static_cast<std::size_t>(m.node(n))].rest.position; };
        EXPECT_LT(at("eject").z, at("muzzle").z);
        EXPECT_GT(at("eject").x, 0.0f);
    }
}

// A PNG's size from its header.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return in ? std::pair{be(16), be(20)} : std::pair{0, 0};
}

TEST(ShippedModels, EveryTurningPictureHasSixteenFramesTheSizeOfItsStill) {
    std::vector<std::string> stills = {"characters/operative_male", "characters/operative_female"};
    for (int g = 0; g < 10; ++g) stills.push_back("guns/gun" + std::to_string(g));
    for (const std::string& still : stills) {
        SCOPED_TRACE(still);
        const fs::path dir = kContent / "pictures";
        const auto size = pngSize(dir / (still + ".png"));
        ASSERT_GT(size.first, 0);
        for (int f = 0; f < 16; ++f) {
            char name[8];
            std::snprintf(name, sizeof name, "%02d.png", f);
            EXPECT_EQ(pngSize(dir / (still + "_turn") / name), size) << name;
        }
        EXPECT_FALSE(fs::exists(dir / (still + "_turn") / "16.png"));
    }
}

TEST(ShippedModels, ModelsAndPicturesTogetherStayUnder25MB) {
    std::uintmax_t bytes = 0;
    for (const char* dir : {"models", "pictures"})
        for (const auto& e : fs::recursive_directory_iterator(kContent / dir))
            if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, 25u * 1000 * 1000);
}

}  // namespace
