/*
 * Checks how a Turntable maps a still picture's path to numbered frame files, steps its index
 * through a period, and remembers what it found on disk. The path test calls a static function on
 * its own. The other two add the component to the fixture's world: one drives it with frames() and
 * reads its index, the other asks hasFrames about a scratch directory it makes and removes.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/ui/turntable.hpp"
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Turntable;
namespace fs = std::filesystem;

using Turntables = UiWorld;

TEST_F(Turntables, FramesFollowTheStillPicturesFile) {
    const std::tuple<std::string, int, std::string> cases[] = {
        {"guns/gun3.png", 5, "guns/gun3_turn/05.png"},
        {"characters/operative_male.png", 15, "characters/operative_male_turn/15.png"},
        {"a.png", 0, "a_turn/00.png"},
        {"icons/x.PNG", 1, ""},  // only the art scripts' own .png
        {".png", 1, ""},
        {"", 1, ""},
    };
    for (const auto& [still, frame, file] : cases) EXPECT_EQ(Turntable::frameFile(still, frame), file) << still;
}

TEST_F(Turntables, ItTurnsInUnscaledTimeOneFrameAStepOfItsPeriodAndStartsOverWhenShown) {
    SceneObject& o = w.create("Portrait");
    auto& t = o.add<Turntable>();
    t.frames = 16;
    t.period = 3.2f;       // a frame each 0.2 s; frames() steps 0.02 s
    w.time().setScale(0);  // behind a paused panel it still turns
    frames(5);             // half way into frame 0
    EXPECT_EQ(t.frame, 0);
    std::vector<int> seen;
    // Each pass adds 0.2 s to the 0.1 s lead, so every reading falls mid-step, clear of rounding.
    // The sixteenth comes at 3.3 s, which wraps past 3.2 to frame 0.
    for (int i = 0; i < 18; ++i) {
        frames(10);
        seen.push_back(t.frame);
    }
    w.time().setScale(1);
    const std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2};
    EXPECT_EQ(seen, want) << "round and round";
    o.setActive(false);
    o.setActive(true);
    EXPECT_EQ(t.frame, 0);
    t.frames = 0;
    frames(10);
    EXPECT_EQ(t.frame, 0) << "no frames: the still picture";
}

TEST_F(Turntables, FramesAreLookedForOnDiskOncePerPicture) {
    const fs::path dir = fs::temp_directory_path() / ("ss-turntable-" + std::to_string(getpid()));
    fs::create_directories(dir / "guns" / "gun1_turn");
    std::ofstream(dir / "guns" / "gun1_turn" / "00.png") << "x";
    auto& t = w.create("Gun").add<Turntable>();
    EXPECT_TRUE(t.hasFrames(dir, "guns/gun1.png"));
    EXPECT_FALSE(t.hasFrames(dir, "guns/gun2.png")) << "a gun with no frames shows its still";
    fs::remove_all(dir / "guns" / "gun1_turn");
    // The question about gun2 replaced the remembered gun1 answer, so the disk is read anew.
    EXPECT_FALSE(t.hasFrames(dir, "guns/gun1.png")) << "asked again once the picture changed";
    fs::create_directories(dir / "guns" / "gun1_turn");
    std::ofstream(dir / "guns" / "gun1_turn" / "00.png") << "x";
    EXPECT_FALSE(t.hasFrames(dir, "guns/gun1.png")) << "the same picture is not asked again";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace uitest
