// The on-screen controls: fingers on the pad, the look area and the buttons drive the
// player through the input it already reads.

#include <cmath>
#include <memory>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "fps/touch_controls.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A 1280 x 720 screen at one pixel per canvas unit: the pad centred at (200, 500) with a
// radius of 100, the look area the right half, buttons at the bottom right, and a pause
// button over the look area.
struct Touch : ::testing::Test {
    Kit k;
    std::unique_ptr<engine::ui::UiSystem> ui = std::make_unique<engine::ui::UiSystem>(k.world);
    PlayerParts p;
    SceneObject* controls = nullptr;
    fps::TouchControls* touch = nullptr;
    engine::ui::Button* pause = nullptr;
    int pauses = 0;

    ~Touch() override {
        k.world.clear();
        ui.reset();
    }

    SceneObject& place(const char* name, SceneObject& parent, float cx, float cy, float w, float h) {
        SceneObject& o = k.world.create(name, &parent);
        auto& r = o.add<engine::ui::RectLayout>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.anchoredPosition = {cx, cy};
        r.sizeDelta = {w, h};
        o.add<engine::ui::Image>();
        return o;
    }

    void SetUp() override {
        k.floor();
        p = k.player({0, 0, 0});
        SceneObject& canvas = k.world.create("HUD Canvas");
        canvas.add<engine::ui::Canvas>();
        controls = &k.world.create("Controls", &canvas);
        touch = &controls->add<fps::TouchControls>();
        touch->movePad = place("Move Pad", *controls, 200, 500, 200, 200).ref();
        touch->lookArea = place("Look Area", *controls, 960, 360, 640, 720).ref();
        touch->fireButton = place("Fire", *controls, 1160, 600, 120, 120).ref();
        touch->aimButton = place("Aim", *controls, 1020, 600, 120, 120).ref();
        touch->reloadButton = place("Reload", *controls, 1160, 460, 120, 120).ref();
        touch->useButton = place("Use", *controls, 1020, 460, 120, 120).ref();
        touch->crouchButton = place("Crouch", *controls, 880, 600, 120, 120).ref();
        pause = &place("Pause", canvas, 1230, 60, 70, 70).add<engine::ui::Button>();
        k.frames();
    }

    engine::Input& in() { return k.world.input(); }
    void down(int id, float x, float y) { in().setFinger(id, x, y); }
    void lift(int id) { in().liftFinger(id); }
};

TEST_F(Touch, TheControlsShowOnlyOnceTheDeviceHasTouch) {
    auto shown = [&] { return touch->fireButton->get<engine::ui::Image>()->enabled(); };
    EXPECT_FALSE(touch->shown);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(touch->movePad->get<engine::ui::Image>()->enabled());
    down(1, 10, 10);
    k.frames();
    EXPECT_TRUE(touch->shown);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(touch->lookArea->get<engine::ui::Image>()->enabled());
    lift(1);
    k.frames();
    EXPECT_TRUE(shown());  // a touch screen stays one
}

TEST_F(Touch, ThePadGivesTheFingersOffsetOverItsRadiusWithinTheUnitCircle) {
    struct Case {
        float dx, dy;  // where the finger slides from the pad's centre, in pixels, y down
        float mx, my;  // the move axes
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 0, 0, 0},      {0, -100, 0, 1}, {50, 0, 0.5f, 0}, {-30, 40, -0.3f, -0.4f},
        {0, 90, 0, -0.9f}, {0, 300, 0, -1}, {99, -99, d, d},  {-300, 300, -d, -d},
    };
    for (const Case& c : cases) {
        down(1, 200, 500);
        k.frames();
        down(1, 200 + c.dx, 500 + c.dy);
        k.frames();
        EXPECT_NEAR(in().axis("move x"), c.mx, 1e-6f) << c.dx << "," << c.dy;
        EXPECT_NEAR(in().axis("move y"), c.my, 1e-6f) << c.dx << "," << c.dy;
        lift(1);
        k.frames();
        EXPECT_EQ(in().axis("move x"), 0.0f);
        EXPECT_EQ(in().axis("move y"), 0.0f);
    }
}

TEST_F(Touch, AFingerOnThePadWalksThePlayerAlongItsFacingUntilItLifts) {
    p.pc->teleport({0, 0, 0}, 90);  // facing +x
    k.frames();
    down(1, 200, 400);  // the pad's top edge: straight ahead
    k.frames(11);       // read in the first frame's late step, walked in the ten after
    const Vec3 walked = p.root->position();
    const float step = p.pc->walkSpeed * 0.02f;
    EXPECT_NEAR(walked.x, 10 * step, 1e-5f);
    EXPECT_NEAR(walked.z, 0, 1e-5f);
    down(1, 200, 700);  // the same finger slides below the pad: backwards, from the frame after
    k.frames(6);
    EXPECT_NEAR(p.root->position().x, walked.x + step - 5 * step, 1e-5f);
    EXPECT_NEAR(p.root->position().z, 0, 1e-5f);
    lift(1);
    k.frames(2);
    const Vec3 stopped = p.root->position();
    k.frames(5);
    EXPECT_TRUE(near(p.root->position(), stopped, 1e-6f));
}

TEST_F(Touch, ADragOnTheLookAreaTurnsByItsPixelsTimesTheLookSensitivity) {
    const float sens = p.pc->lookSensitivity;
    down(2, 900, 300);
    k.frames();
    EXPECT_FLOAT_EQ(p.pc->yaw(), 0);  // going down is no motion
    down(2, 1000, 320);
    k.frames(2);  // read, then turned
    EXPECT_FLOAT_EQ(p.pc->yaw(), 100 * sens);
    EXPECT_FLOAT_EQ(p.pc->pitch(), 20 * sens);
    k.frames(3);  // a finger held still turns no further
    EXPECT_FLOAT_EQ(p.pc->yaw(), 100 * sens);
    down(2, 940, 320);
    k.frames(2);
    EXPECT_FLOAT_EQ(p.pc->yaw(), 40 * sens);
    lift(2);
    k.frames();
    EXPECT_EQ(in().axis("mouse dx"), 0.0f);
    EXPECT_FALSE(in().isDown("mouse0"));  // looking is not firing
}

TEST_F(Touch, EachButtonHoldsItsActionWhileAFingerIsOnIt) {
    struct Case {
        const char* name;
        float x, y;
        const char* key;
    };
    const Case cases[] = {
        {"fire", 1160, 600, "mouse0"}, {"aim", 1020, 600, "mouse1"}, {"reload", 1160, 460, "r"},
        {"use", 1020, 460, "e"},       {"crouch", 880, 600, "c"},
    };
    for (const Case& c : cases) {
        down(5, c.x, c.y);
        k.frames();
        for (const Case& other : cases) EXPECT_EQ(in().isDown(other.key), &other == &c) << c.name << " " << other.key;
        EXPECT_EQ(in().axis("mouse dx"), 0.0f) << c.name;  // a button is not the look area below it
        lift(5);
        k.frames();
        EXPECT_FALSE(in().isDown(c.key)) << c.name;
    }
}

TEST_F(Touch, AFingerOnFireShootsUntilItLifts) {
    const int ammo = p.gun->ammo;
    down(3, 1160, 600);
    k.frames(2);
    EXPECT_EQ(p.gun->shotsFired, 1);
    EXPECT_EQ(p.gun->ammo, ammo - 1);
    k.frames(30);  // 0.6 s at four shots a second
    EXPECT_EQ(p.gun->shotsFired, 3);
    lift(3);
    k.frames(50);
    EXPECT_EQ(p.gun->shotsFired, 3);
}

TEST_F(Touch, PadAndLookFingersWorkTogetherAndEachEndsOnItsOwn) {
    const float sens = p.pc->lookSensitivity;
    down(1, 200, 400);  // ahead, facing +z
    down(2, 800, 200);
    k.frames();
    down(2, 850, 200);
    k.frames(2);
    EXPECT_FLOAT_EQ(p.pc->yaw(), 50 * sens);
    EXPECT_GT(p.root->position().z, 0.1f);  // walked ahead before and while turning
    lift(2);
    const Vec3 before = p.root->position();
    k.frames(2);
    EXPECT_FLOAT_EQ(p.pc->yaw(), 50 * sens);
    const float y = 50 * sens * 3.14159265f / 180;
    const Vec3 step = p.root->position() - before;  // along the new facing
    EXPECT_NEAR(step.x * std::cos(y) - step.z * std::sin(y), 0, 1e-4f);
    EXPECT_GT(step.z, 0);
    lift(1);
    k.frames(2);
    EXPECT_EQ(in().axis("move y"), 0.0f);
}

TEST_F(Touch, AFingerKeepsTheControlItWentDownOn) {
    // On the pause button: the UI's, not a look nor a shot, even when it slides onto Fire.
    down(1, 1230, 60);
    k.frames();
    down(1, 1160, 600);
    k.frames(2);
    EXPECT_FALSE(in().isDown("mouse0"));
    EXPECT_EQ(p.pc->yaw(), 0.0f);
    lift(1);
    // Off every control: nothing.
    down(2, 400, 100);
    k.frames();
    down(2, 200, 400);
    k.frames();
    EXPECT_EQ(in().axis("move y"), 0.0f);
    lift(2);
    // A look that slides over Fire keeps looking; the pad follows its first finger only.
    down(3, 1100, 300);
    down(4, 200, 400);
    k.frames();
    down(3, 1160, 600);
    down(5, 200, 600);
    k.frames();
    EXPECT_FALSE(in().isDown("mouse0"));
    EXPECT_FLOAT_EQ(in().axis("mouse dy"), 300);
    EXPECT_FLOAT_EQ(in().axis("move y"), 1);
    lift(4);
    k.frames();
    EXPECT_EQ(in().axis("move y"), 0.0f);  // the second finger went down elsewhere first
}

TEST_F(Touch, TouchAddsToTheKeysAndLeavesNothingBehindWhenTheControlsGo) {
    in().setAxis("move x", 1);  // a keyboard's strafe
    down(1, 200, 400);
    down(2, 1160, 600);
    k.frames();
    EXPECT_FLOAT_EQ(in().axis("move x"), 1);
    EXPECT_FLOAT_EQ(in().axis("move y"), 1);
    controls->setActive(false);
    EXPECT_FLOAT_EQ(in().axis("move x"), 1);
    EXPECT_EQ(in().axis("move y"), 0.0f);
    EXPECT_FALSE(in().isDown("mouse0"));
    in().setAxis("move x", 0);
}

}  // namespace

// The player's layout: the pad and every button where it says (a 1280 x 720 screen at one
// pixel a unit), the look area on the half the pad leaves; the old places hold nothing.
TEST_F(Touch, APlayersLayoutMovesThePadAndButtonsAndTheLookAreaGoesWhereThePadIsNot) {
    using engine::TouchControlId;
    engine::TouchLayout moved;
    moved.custom = true;
    moved[TouchControlId::Fire] = {640.0f / 1280, 360.0f / 720, 100};
    moved[TouchControlId::MovePad] = {300.0f / 1280, 300.0f / 720, 200};
    engine::TouchLayout left = engine::TouchLayout::leftHanded();
    left.custom = true;
    struct Case {
        const char* name;
        engine::TouchLayout layout;
        float fireX, fireY, padX, padY;  // centres in pixels
        float lookX;                     // a point of the look area, away from every button
        float oldFireX;                  // where fire was, now look area or nothing
    };
    const Case cases[] = {
        {"moved", moved, 640, 360, 300, 300, 1000, 1160},
        {"left-handed", left, 120, 600, 1100, 540, 500, 1160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        touch->applyLayout(c.layout);
        down(1, c.fireX, c.fireY);
        k.frames();
        EXPECT_TRUE(in().heldOnScreen("mouse0"));
        lift(1);
        down(2, c.padX + 50, c.padY);
        k.frames();
        EXPECT_GT(in().axis("move x"), 0.2f);
        lift(2);
        down(3, c.lookX, 200);
        k.frames();
        down(3, c.lookX + 30, 200);
        k.frames();
        EXPECT_FLOAT_EQ(in().axis("mouse dx"), 30);
        lift(3);
        down(4, c.oldFireX, 600);
        k.frames();
        EXPECT_FALSE(in().heldOnScreen("mouse0"));
        lift(4);
        k.frames();
    }
}
