/*
 * Checks that bitmaps survive a trip through PNG files with their row order intact, that file
 * errors name the path, and that the built-in textures can be drawn. The file tests work in a
 * temporary folder that lasts as long as the test body.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/render/bitmap.hpp"

using namespace engine::render;

namespace {

struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ss-render-bitmap-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(path); }
    // Runs also when a failed ASSERT returns early from the test, so no files stay behind.
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Bitmaps, PngRoundTripKeepsEveryPixelAndRowOrder) {
    TempDir dir;
    Bitmap b(3, 2);
    b.set(0, 0, {255, 0, 0, 255});
    b.set(2, 0, {0, 0, 255, 255});
    b.set(1, 1, {10, 200, 30, 128});
    writePng(dir.path / "top-first.png", b);
    Bitmap back = readPng(dir.path / "top-first.png");
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, b.rgba);

    // Rows given bottom first (as GL reads them) come out the right way up.
    writePng(dir.path / "bottom-first.png", b, /*bottomUp=*/true);
    Bitmap flipped = readPng(dir.path / "bottom-first.png");
    // With two rows, bottom-first writing swaps them: what was at row 1 is read back at row 0, in
    // the same column.
    EXPECT_EQ(flipped.pixel(1, 0), b.pixel(1, 1));
    EXPECT_EQ(flipped.pixel(0, 1), b.pixel(0, 0));
}

TEST(Bitmaps, FileErrorsNameTheFile) {
    TempDir dir;
    auto missing = dir.path / "missing.png";
    // The parent folders do not exist and writePng is expected to fail rather than create them.
    auto unwritable = dir.path / "no" / "such" / "dir" / "shot.png";
    try {
        readPng(missing);
        // Reached only if the call returns without throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "read a missing file";
    } catch (const RenderError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    try {
        writePng(unwritable, Bitmap(1, 1));
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const RenderError& e) {
        EXPECT_NE(std::string(e.what()).find(unwritable.string()), std::string::npos) << e.what();
    }
}

TEST(BuiltinTextures, EveryNameDrawsAndTheTorchBeamFadesToBlack) {
    for (const std::string& name : builtinTextureNames()) {
        auto b = builtinTexture(name);
        // Stops before the result is dereferenced below if a listed name yields no bitmap.
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->empty()) << name;
        EXPECT_EQ(b->rgba.size(), static_cast<std::size_t>(b->width * b->height * 4)) << name;
    }
    // An unknown name gives an empty result instead of an exception.
    EXPECT_FALSE(builtinTexture("caustics8"));
    EXPECT_FALSE(builtinTexture("nothing"));

    Bitmap torch = *builtinTexture("torch");
    auto centre = torch.pixel(torch.width / 2, torch.height / 2);
    auto corner = torch.pixel(0, 0);
    EXPECT_GT(centre[0], 240);
    EXPECT_EQ(corner[0], 0);
    // The caustic frames move: consecutive frames differ.
    EXPECT_NE(builtinTexture("caustics0")->rgba, builtinTexture("caustics1")->rgba);
}

}  // namespace
