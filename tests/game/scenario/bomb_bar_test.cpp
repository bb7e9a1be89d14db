// The bomb's defusal bar, from the shipped template, lies wholly on the screen at every
// screen shape a phone or a desktop window gives it.
#include <gtest/gtest.h>

#include "engine/ui/rect_layout.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

TEST(BombBar, IsOnTheScreenAtEveryScreenShape) {
    scenariotest::ContentKit k;
    engine::SceneObject& bomb = k.world.instantiate("HazardBomb");
    engine::SceneObject* bar = bomb.findChild("Bomb Bar Canvas/Bar Holder");
    ASSERT_NE(bar, nullptr);
    const engine::ui::Vec2 screens[] = {{1280, 720}, {2400, 1080}, {2960, 1440}, {1024, 768}, {800, 600}, {915, 412}};
    for (const engine::ui::Vec2 screen : screens) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        const engine::ui::Rect r = engine::ui::screenRectOf(*bar, screen);
        EXPECT_GT(r.width, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, screen.x);
        EXPECT_LE(r.y + r.height, screen.y);
    }
}

}  // namespace
