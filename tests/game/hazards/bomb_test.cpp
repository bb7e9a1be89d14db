// The bomb: once-only entry, the cut scene behind the block panel, a bar that fills at the
// same pace on any frame rate and stands still while paused, and one completion request.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animation.hpp"
#include "engine/ui/image.hpp"
#include "game/hazards/bomb_diffsuer.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

using game::hazards::BombDiffsuer;

struct Bomb : hazardtest::HazardKit {
    static constexpr double kCutScene = 1.0;

    Bomb() {
        makeMission(15);
        engine::SceneObject& hud = world.create("Bar Holder");
        hud.setActive(false);
        bar = &hud.add<engine::ui::Image>();
        bar->setFilled(true);
        bar->setFillAmount(0);

        bomb = &box("Bomb", {0, 0, 0}, {3, 3, 3});
        zone = bomb->get<engine::physics::BoxCollider>();
        zone->setTrigger(true);
        cut = &bomb->add<engine::anim::Animation>();
        cut->setClip(std::make_shared<engine::anim::Clip>(engine::anim::Clip::parse(
            {{"length", kCutScene}, {"events", {{{"time", kCutScene}, {"operation", "bombDiffuseCutSceneEnd"}}}}},
            "Bomb Cut Scene")));
        cut->setEnabled(false);
        diffuser = &bomb->add<BombDiffsuer>();
        diffuser->completionBarImg = engine::Ref<engine::ui::Image>(bar);
        diffuser->imageObj = hud.ref();
        player = &makePlayer({10, 0, 0});
        fw.onKillAll = [this] { zoneOnAtCompletion = zone->enabled(); };
        step(2);
    }
    void walkIn() {
        player->setPosition({0, 0, 0});
        step(2);
    }
    bool blockShown() { return manager().canvas->child(1)->activeSelf(); }
    // Runs the cut scene to its end.
    void startDefusing() {
        walkIn();
        step(static_cast<int>(kCutScene * 60) + 2);
    }

    engine::ui::Image* bar = nullptr;
    engine::SceneObject* bomb = nullptr;
    engine::physics::BoxCollider* zone = nullptr;
    engine::anim::Animation* cut = nullptr;
    BombDiffsuer* diffuser = nullptr;
    engine::SceneObject* player = nullptr;
    bool zoneOnAtCompletion = false;
};

TEST(Bomb, OnlyThePlayersFirstEntryStartsTheCutScene) {
    Bomb k;
    engine::SceneObject& crate = k.box("Crate", {10, 0, 5}, {0.5f, 0.5f, 0.5f});
    crate.add<engine::physics::RigidBody>().isKinematic = true;
    crate.setPosition({0, 0, 0});
    k.step(2);
    EXPECT_TRUE(k.diffuser->once);
    EXPECT_FALSE(k.cut->enabled());
    EXPECT_FALSE(k.blockShown());

    k.walkIn();
    EXPECT_FALSE(k.diffuser->once);
    EXPECT_TRUE(k.cut->enabled());
    EXPECT_TRUE(k.blockShown());

    // Out and in again during the cut scene: only the exit line.
    k.player->setPosition({10, 0, 0});
    k.step(2);
    EXPECT_TRUE(k.logs.contains("Player exit"));
    double before = k.cut->playTime();
    k.walkIn();
    EXPECT_GT(k.cut->playTime(), before);  // not restarted
}

TEST(Bomb, CutSceneEndShowsTheBarAndReleasesInput) {
    Bomb k;
    k.startDefusing();
    EXPECT_TRUE(k.diffuser->imageObj->activeSelf());
    EXPECT_FALSE(k.blockShown());
    EXPECT_FALSE(k.cut->enabled());
    EXPECT_TRUE(k.logs.contains("Player entered"));
    EXPECT_TRUE(k.mission->bombFlag);  // the mission's spawning has started
    // Walking in again after the cut scene changes nothing.
    k.player->setPosition({10, 0, 0});
    k.step(2);
    k.walkIn();
    EXPECT_FALSE(k.cut->enabled());
    EXPECT_FALSE(k.blockShown());
}

// 60 s to defuse whatever the frame rate; at 30 fps each step adds a frame's time / 30.
TEST(Bomb, BarFillsInSixtySecondsOnAnyFrameRate) {
    for (int fps : {30, 60, 120}) {
        SCOPED_TRACE(fps);
        Bomb k;
        k.startDefusing();
        float start = k.diffuser->fillBarPer;
        k.step(30 * fps, 1.0 / fps);
        EXPECT_NEAR(k.diffuser->fillBarPer - start, 0.5, 2e-3);
        EXPECT_FLOAT_EQ(k.bar->fillAmount(), k.diffuser->fillBarPer);
        if (fps == 30) {
            // Two frames per wait at 30 fps: each step is one frame's duration / 30.
            float a = k.diffuser->fillBarPer;
            k.step(2, 1.0 / 30);
            EXPECT_NEAR(k.diffuser->fillBarPer - a, (1.0 / 30) / 30, 1e-5);
        }
    }
}

TEST(Bomb, BarStandsStillWhilePausedAndLeavingDoesNotStopIt) {
    Bomb k;
    k.startDefusing();
    k.step(60);
    k.player->setPosition({10, 0, 0});
    k.step(2);
    EXPECT_TRUE(k.logs.contains("Player exit"));
    float f = k.diffuser->fillBarPer;
    k.world.time().setScale(0);
    k.step(600);
    EXPECT_EQ(k.diffuser->fillBarPer, f);
    k.world.time().setScale(1);
    k.step(60);
    EXPECT_NEAR(k.diffuser->fillBarPer, f + 1.0f / 60, 2e-3);
}

TEST(Bomb, FullBarCompletesOnceThenSwitchesTheZoneOff) {
    Bomb k;
    k.startDefusing();
    k.step(59 * 60);
    EXPECT_LT(k.diffuser->fillBarPer, 1.0f);
    EXPECT_EQ(k.successEvents(), 0);
    k.step(3 * 60);
    EXPECT_GE(k.diffuser->fillBarPer, 1.0f);
    EXPECT_EQ(k.bar->fillAmount(), 1.0f);
    EXPECT_FALSE(k.diffuser->imageObj->activeSelf());
    EXPECT_EQ(k.successEvents(), 1);
    EXPECT_EQ(k.fw.with("kill all").size(), 1u);  // completion with index 1
    EXPECT_TRUE(k.zoneOnAtCompletion);
    EXPECT_FALSE(k.zone->enabled());
    k.step(10 * 60);
    EXPECT_EQ(k.successEvents(), 1);
}

TEST(Bomb, ExactlyOneDefuses) {
    Bomb k;
    k.startDefusing();
    // Measure one step's increment at this steady rate, then start where it lands on 1.0.
    float inc = 0;
    {
        float a = k.diffuser->fillBarPer;
        k.step(3);
        while (k.diffuser->fillBarPer == a) k.step(1);
        a = k.diffuser->fillBarPer;
        float b = a;
        while (k.diffuser->fillBarPer == b) k.step(1);
        inc = k.diffuser->fillBarPer - b;
    }
    float start = 1.0f - inc;
    while (start + inc < 1.0f) start = std::nextafter(start, 2.0f);
    while (start + inc > 1.0f) start = std::nextafter(start, 0.0f);
    ASSERT_EQ(start + inc, 1.0f);
    k.diffuser->fillBarPer = start;
    float last = start;
    for (int i = 0; i < 10 && k.diffuser->fillBarPer == last; ++i) k.step(1);
    ASSERT_EQ(k.diffuser->fillBarPer, 1.0f);
    EXPECT_EQ(k.successEvents(), 1);
    EXPECT_FALSE(k.zone->enabled());
}

}  // namespace
