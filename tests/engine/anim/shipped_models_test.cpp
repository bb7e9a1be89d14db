// Every model the art scripts made reads cleanly and keeps to art/STYLE.md's budgets, and
// the soldiers have every clip the game asks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

TEST(ShippedModels, ModelsAndPicturesTogetherStayUnder25MB) {
    std::uintmax_t bytes = 0;
    for (const char* dir : {"models", "pictures"})
        for (const auto& e : fs::recursive_directory_iterator(kContent / dir))
            if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, 25u * 1000 * 1000);
}

}  // namespace
