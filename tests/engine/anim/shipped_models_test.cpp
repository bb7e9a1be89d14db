// Every model the art scripts made reads cleanly and keeps to art/STYLE.md's budgets, and
// the soldiers have every clip the game asks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/anim/model_asset.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kContent = TESTS_GAME_CONTENT;

// Searching backwards from position 0 can match only there, which makes this a test for a prefix.
bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(ShippedModels, ReadAndKeepToTheirBudgets) {
    int characters = 0;
    // Doesn't go down into subfolders, so the pieces in models/kit are left to their own test
    // below.
    for (const auto& e : fs::directory_iterator(kContent / "models")) {
        if (e.path().extension() != ".glb") continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        engine::anim::ModelAsset m;
        // ASSERT, because the checks after it mean nothing on a model that wasn't read.
        ASSERT_NO_THROW(m = engine::anim::ModelAsset::load(e.path()));
        std::size_t joints = 0;
        // The budget is for a single skin, so the largest one counts and not their sum.
        for (const auto& s : m.skins) joints = std::max(joints, s.joints.size());
        // The file's name decides which budget applies. A model that fits neither group only has
        // to load.
        if (starts(name, "enemy_") || starts(name, "player_") || name == "hostage") {
            ++characters;
            EXPECT_LE(m.triangles, 3000);
            EXPECT_LE(joints, 40u);
            std::vector<std::string> want = {"idle", "walk",   "run",    "aim",    "fire",
                                             "hit",  "death1", "death2", "death3", "crouch"};
            // The hostage carries no gun clips, "aim" and "fire", but has to kneel.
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
    // Guards the loop itself: if the folder were empty or the names changed, no budget would be
    // checked and the test would pass without this.
    EXPECT_GE(characters, 2) << "two enemy looks at least";
}

// The level kit's list: name and nominal size (x, y, z), as the layouts and art/level_kit.py read it.
std::map<std::string, engine::Vec3> kitPieces() {
    std::map<std::string, engine::Vec3> out;
    std::ifstream in(KIT_PIECES);
    for (std::string line; std::getline(in, line);) {
        // Without a '#', find returns npos and substr keeps the whole line, so plain rows and rows
        // with a remark go the same way.
        line = line.substr(0, line.find('#'));
        std::istringstream row(line);
        std::string name;
        engine::Vec3 size;
        // A row counts only if a name and three numbers can be read, so "crate 1 2 1" is kept and
        // a blank line is passed over. A name listed twice keeps its last size.
        if (row >> name >> size.x >> size.y >> size.z) out[name] = size;
    }
    return out;
}

TEST(ShippedModels, EveryKitPieceFillsItsNominalBoxFromAPivotAtTheCentreOfItsBase) {
    const auto pieces = kitPieces();
    // Rows that can't be read are dropped without a word, so a list that is missing or badly
    // formed is caught here by its length.
    ASSERT_GE(pieces.size(), 30u);
    for (const auto& [name, size] : pieces) {
        SCOPED_TRACE(name);
        engine::anim::ModelAsset m;
        ASSERT_NO_THROW(m = engine::anim::ModelAsset::load(kContent / "models" / "kit" / (name + ".glb")));
        // Starts inside out, so the first primitive's bounds replace both corners and the box then
        // grows to cover all meshes.
        engine::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        // 1 is full brightness; the loop below lowers it to the darkest vertex it finds.
        float darkest = 1;
        bool palette = false, surface = false;
        for (const auto& mesh : m.meshes)
            for (const auto& p : mesh.primitives) {
                lo = {std::min(lo.x, p.boundsMin.x), std::min(lo.y, p.boundsMin.y), std::min(lo.z, p.boundsMin.z)};
                hi = {std::max(hi.x, p.boundsMax.x), std::max(hi.y, p.boundsMax.y), std::max(hi.z, p.boundsMax.z)};
                ASSERT_FALSE(p.colors.empty()) << "occlusion is baked into vertex colours";
                // Colours are four floats a vertex, so the step is 4, and i + 1 is the green one,
                // taken as the measure of shade.
                for (std::size_t i = 0; i < p.colors.size(); i += 4) darkest = std::min(darkest, p.colors[i + 1]);
                // A negative index means the primitive has no material, and using it would read
                // outside the list.
                if (p.material >= 0) {
                    bool tiled = m.materials[static_cast<std::size_t>(p.material)].tiled;
                    (tiled ? surface : palette) = true;
                }
            }
        const float want[3] = {size.x, size.y, size.z};
        const float got[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        const float mid[2] = {(lo.x + hi.x) / 2, (lo.z + hi.z) / 2};
        // The allowed error is 4% of the size but at least 0.03: a side of 0.5 may be off by 0.03,
        // a side of 10 by 0.4. The floor keeps thin pieces from failing on tiny differences.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], std::max(0.03f, want[k] * 0.04f)) << "extent on axis " << k;
        EXPECT_NEAR(lo.y, 0, 0.005f) << "stands on its pivot";
        // Here it is 2% of the size, at least 0.02, so a piece 10 wide may sit 0.2 off its pivot.
        EXPECT_NEAR(mid[0], 0, std::max(0.02f, size.x * 0.02f)) << "centred across";
        EXPECT_NEAR(mid[1], 0, std::max(0.02f, size.z * 0.02f)) << "centred front to back";
        if (name != "water_50m") {
            EXPECT_LT(darkest, 0.9f) << "somewhere the piece shades itself or meets the ground";
        }
        // At least one primitive must have a material, of either sort.
        EXPECT_TRUE(palette || surface);
        const bool building = name == "building_tall" || name == "building_small" || name == "warehouse";
        EXPECT_LE(m.triangles, building ? 5000 : 2000);
    }
}

TEST(ShippedModels, KitSurfacesAreTiledPicturesAndPaletteColoursRideInTheVertices) {
    engine::anim::ModelAsset m = engine::anim::ModelAsset::load(kContent / "models" / "kit" / "building_small.glb");
    // Holds pointers into m.materials, so m has to stay alive and unchanged while the map is in
    // use.
    std::map<std::string, const engine::anim::ModelMaterial*> byName;
    for (const auto& mat : m.materials) byName[mat.name] = &mat;
    // Must come before the lookups below: for a missing name, operator[] would add a null pointer
    // and the next line would follow it.
    ASSERT_TRUE(byName.count("brick") && byName.count("plain")) << "brick walls, windows in palette colours";
    EXPECT_TRUE(byName["brick"]->tiled);
    EXPECT_GE(byName["brick"]->image, 0);
    // No picture to read for the palette parts, not even per vertex: their colour is baked.
    EXPECT_EQ(byName["plain"]->image, -1);
    EXPECT_FALSE(byName["plain"]->tiled);
    // The older models keep reading their palette per vertex.
    for (const auto& mat : engine::anim::ModelAsset::load(kContent / "models" / "mine.glb").materials)
        EXPECT_FALSE(mat.tiled) << mat.name;
}

TEST(ShippedModels, AllLevelArtStaysUnder20MB) {
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(kContent / "models" / "kit"))
        if (e.is_regular_file()) bytes += e.file_size();
    // Megabytes are counted in thousands, so the limit is 20,000,000 bytes for all the files below
    // the kit folder, whatever their type.
    EXPECT_LE(bytes, 20u * 1000 * 1000);
}

TEST(ShippedModels, EveryDrawnGunHasItsMuzzleItsPortAndBothCharactersSleeves) {
    for (int g = 0; g < 10; ++g) {
        const std::string name = "gun" + std::to_string(g);
        SCOPED_TRACE(name);
        const auto m = engine::anim::ModelAsset::load(kContent / "models" / (name + ".glb"));
        // node() gives a negative index for a name the model lacks. EXPECT lets one run list all
        // the missing nodes of a gun.
        for (const char* node : {"muzzle", "eject", "flash", "hands.ghost", "hands.viper"})
            EXPECT_GE(m.node(node), 0) << node;
        // The port sits behind the muzzle, on the right (+x in the game's space).
        const auto at = [&](const char* n) { return m.nodes[static_cast<std::size_t>(m.node(n))].rest.position; };
        // The barrel points along +z, so the smaller z is the one further back.
        EXPECT_LT(at("eject").z, at("muzzle").z);
        EXPECT_GT(at("eject").x, 0.0f);
    }
}

// A PNG's size from its header.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Enough for the 8-byte signature, the first chunk's length and type, and the width and height
    // at bytes 16 and 20. The bytes are unsigned so that values over 127 don't turn negative when
    // they are shifted together.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // PNG stores numbers with the high byte first: 0, 0, 2, 0 is 2 * 256 = 512.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    // A file that is absent or shorter than 24 bytes leaves the stream failed, and its size is
    // given as 0 by 0.
    return in ? std::pair{be(16), be(20)} : std::pair{0, 0};
}

TEST(ShippedModels, EveryTurningPictureHasSixteenFramesTheSizeOfItsStill) {
    std::vector<std::string> stills = {"characters/operative_male", "characters/operative_female"};
    for (int g = 0; g < 10; ++g) stills.push_back("guns/gun" + std::to_string(g));
    for (const std::string& still : stills) {
        SCOPED_TRACE(still);
        const fs::path dir = kContent / "pictures";
        const auto size = pngSize(dir / (still + ".png"));
        // Needed before the frames are compared: a missing still and missing frames would both be
        // 0 by 0, and so would count as equal.
        ASSERT_GT(size.first, 0);
        for (int f = 0; f < 16; ++f) {
            // Two digits, ".png" and the closing zero take 7 characters. The frames run from
            // 00.png to 15.png.
            char name[8];
            std::snprintf(name, sizeof name, "%02d.png", f);
            EXPECT_EQ(pngSize(dir / (still + "_turn") / name), size) << name;
        }
        // A seventeenth frame would mean the turn was made with another number of steps.
        EXPECT_FALSE(fs::exists(dir / (still + "_turn") / "16.png"));
    }
}

TEST(ShippedModels, ModelsAndPicturesTogetherStayUnder25MB) {
    std::uintmax_t bytes = 0;
    // The walk goes into subfolders, so the kit's files, which have a limit of their own above,
    // count towards this total too.
    for (const char* dir : {"models", "pictures"})
        for (const auto& e : fs::recursive_directory_iterator(kContent / dir))
            if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, 25u * 1000 * 1000);
}

}  // namespace
