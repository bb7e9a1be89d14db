/*
 * Pushes SDL events onto SDL's own queue and checks what poll() makes of them, both in the
 * engine::Input it fills and in the WindowEvents it returns. One test opens a window with no
 * display and checks the error; the others share a fixture with a 64 by 48 offscreen window and
 * are skipped where no GL context can be made. Events wait in the queue until poll(), so whatever
 * is pushed before one poll counts as one frame. The Input lives through a whole test, so held
 * keys and fingers carry over from poll to poll.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/render/window.hpp"

using namespace engine::render;

namespace {

// Sets or clears environment variables for one test and puts them back after.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        // Has to come before the change, since it reads the value still in force.
        remember(name);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs on any way out of the scope, a thrown exception included. A variable that was unset is
    // unset again, not left as an empty string.
    ~EnvGuard() {
        for (auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

private:
    // Keeps the first value seen for a name. If DISPLAY is set twice through one guard, the second
    // call returns early and the value from before both is what comes back.
    void remember(const char* name) {
        for (auto& [n, v] : saved_)
            if (n == name) return;
        // getenv() points into the environment itself, which a later setenv() may change, so the
        // text is copied into a string here.
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Window, WithoutADisplayItFailsSayingHowToRunHeadlessOrOffscreen) {
    struct Case {
        const char* what;
        const char* driver;  // SDL_VIDEODRIVER, null for unset
    };
    const Case cases[] = {
        {"an X11 window with no X server", "x11"},
        {"whatever SDL finds, with no display at all", nullptr},
    };
    for (const auto& c : cases) {
        // Made inside the loop so that one case's variables are restored before the next case sets
        // its own.
        EnvGuard env;
        env.set("DISPLAY", nullptr);
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("SDL_VIDEODRIVER", c.driver);
        try {
            auto w = Window::open({});
            // A non-fatal failure, so the check on SDL below and the remaining case still run.
            ADD_FAILURE() << c.what << ": a window opened on " << w->description();
        } catch (const DisplayError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("no display"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find("--headless"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << c.what << ": " << m;
        }
        // A video subsystem left running would also spoil the next case, as SDL picks its driver
        // only when video starts up.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << c.what << ": the failed open left SDL running";
    }
}

struct Events : ::testing::Test {
    std::unique_ptr<Window> window;
    engine::Input input;
    // Skipping in SetUp() keeps gtest from running the test body, so the tests can use window
    // without a null check. The size matters beyond this function: the finger test works out its
    // pixels from 64 and 48.
    void SetUp() override {
        WindowOptions o;
        o.width = 64;
        o.height = 48;
        o.offscreen = true;
        try {
            window = Window::open(o);
        } catch (const DisplayError& e) {
            GTEST_SKIP() << "no GL context can be made here: " << e.what();
        }
        EXPECT_TRUE(window->offscreen());
        EXPECT_EQ(window->width(), 64);
        EXPECT_EQ(window->height(), 48);
    }
    // Sets the keycode alone and leaves the scancode zero, so the tests rest on the keycode. SDL
    // copies a pushed event, so the local may go out of scope.
    static void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }
};

TEST_F(Events, KeysBecomeNamedKeysAndMovementAxes) {
    struct Case {
        SDL_Keycode key;
        const char* name;
        const char* axis;  // null: moves nothing
        float value;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, "escape", nullptr, 0}, {SDLK_AC_BACK, "escape", nullptr, 0},
        {SDLK_w, "w", "move y", 1},          {SDLK_s, "s", "move y", -1},
        {SDLK_a, "a", "move x", -1},         {SDLK_d, "d", "move x", 1},
        {SDLK_UP, "up", "move y", 1},        {SDLK_r, "r", nullptr, 0},
        {SDLK_e, "e", nullptr, 0},           {SDLK_SPACE, "space", nullptr, 0},
    };
    // A key is released and polled before the next row starts. If w stayed down, the row for s
    // would read 1 - 1 = 0 on "move y" instead of -1.
    for (const auto& c : cases) {
        key(c.key, true);
        window->poll(input);
        EXPECT_TRUE(input.isDown(c.name)) << c.name;
        if (c.axis) {
            EXPECT_FLOAT_EQ(input.axis(c.axis), c.value) << c.name;
        }
        if (c.key == SDLK_ESCAPE) {
            EXPECT_TRUE(input.backHeld());
        }
        key(c.key, false);
        window->poll(input);
        EXPECT_FALSE(input.isDown(c.name)) << c.name;
        if (c.axis) {
            EXPECT_FLOAT_EQ(input.axis(c.axis), 0) << c.name;
        }
    }
    // Opposite keys cancel.
    key(SDLK_a, true);
    key(SDLK_d, true);
    window->poll(input);
    EXPECT_FLOAT_EQ(input.axis("move x"), 0);
}

TEST_F(Events, TheMouseMovesThePointerAndLookAxesAndPressesAreReported) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 20;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    SDL_PushEvent(&motion);
    // The queue already holds a copy of the first event, so changing this one leaves that alone.
    // yrel stays -3 and counts twice: dx is 5 + 2 = 7 and dy is -3 - 3 = -6.
    motion.motion.xrel = 2;
    SDL_PushEvent(&motion);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    // Differs from the motion's 30, 20 to show that a press moves the pointer too and that the
    // last event in the queue decides.
    press.button.x = 10;
    press.button.y = 12;
    SDL_PushEvent(&press);
    WindowEvents ev = window->poll(input);
    EXPECT_FLOAT_EQ(input.axis("mouse dx"), 7);  // motion adds up over the frame
    EXPECT_FLOAT_EQ(input.axis("mouse dy"), -6);
    EXPECT_FLOAT_EQ(input.pointerX(), 10);
    EXPECT_FLOAT_EQ(input.pointerY(), 12);
    EXPECT_TRUE(input.isDown("mouse0"));
    ASSERT_EQ(ev.presses.size(), 1u);
    EXPECT_FLOAT_EQ(ev.presses[0][0], 10);
    EXPECT_FLOAT_EQ(ev.presses[0][1], 12);

    ev = window->poll(input);  // a still frame
    EXPECT_FLOAT_EQ(input.axis("mouse dx"), 0);
    EXPECT_TRUE(ev.presses.empty());
    EXPECT_TRUE(input.isDown("mouse0"));  // still held
}

TEST_F(Events, FingersComeInDrawablePixelsAndTheirMouseCopyOnlyTapsTheUi) {
    // Takes positions as SDL reports touches, as fractions of the window from 0 to 1. poll() has
    // to scale them: 0.25 * 64 = 16 and 0.5 * 48 = 24.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    };
    finger(SDL_FINGERDOWN, 4, 0.25f, 0.5f);
    // The far edge: x = 1 becomes 64, one past the last pixel column, and is not clamped to 63.
    finger(SDL_FINGERDOWN, 9, 1, 0);
    // SDL's copy of the first finger as a mouse: a press the UI takes, moving the pointer.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    // This id is how a mouse event made from a touch is told from a real one.
    press.button.which = SDL_TOUCH_MOUSEID;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 16;
    press.button.y = 24;
    SDL_PushEvent(&press);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    motion.motion.x = 20;
    motion.motion.y = 24;
    motion.motion.xrel = 4;
    SDL_PushEvent(&motion);
    WindowEvents ev = window->poll(input);
    ASSERT_EQ(input.fingers().size(), 2u);
    EXPECT_FLOAT_EQ(input.fingers().at(4).x, 16);
    EXPECT_FLOAT_EQ(input.fingers().at(4).y, 24);
    EXPECT_FLOAT_EQ(input.fingers().at(9).x, 64);
    EXPECT_TRUE(input.touchScreen());
    // The one press comes from the mouse copy; the two fingers going down add none of their own.
    EXPECT_EQ(ev.presses.size(), 1u);
    EXPECT_FALSE(input.isDown("mouse0"));  // no shot from a finger on the look area
    EXPECT_FLOAT_EQ(input.axis("mouse dx"), 0);
    EXPECT_FLOAT_EQ(input.pointerX(), 20);

    // Moves finger 4 to 0.5 * 64 = 32 and 0.25 * 48 = 12, while lifting finger 9 takes its entry
    // out of the map.
    finger(SDL_FINGERMOTION, 4, 0.5f, 0.25f);
    finger(SDL_FINGERUP, 9, 1, 0);
    window->poll(input);
    ASSERT_EQ(input.fingers().size(), 1u);
    EXPECT_FLOAT_EQ(input.fingers().at(4).x, 32);
    EXPECT_FLOAT_EQ(input.fingers().at(4).y, 12);
}

TEST_F(Events, F12AsksForAScreenshotAndClosingTheWindowForTheEnd) {
    key(SDLK_F12, true);
    WindowEvents ev = window->poll(input);
    EXPECT_TRUE(ev.screenshotRequested);
    EXPECT_FALSE(ev.closeRequested);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // F12 was never released, so this poll also shows that a screenshot is asked for by the key
    // going down and not by its being held.
    ev = window->poll(input);
    EXPECT_TRUE(ev.closeRequested);
    EXPECT_FALSE(ev.screenshotRequested);
}

TEST_F(Events, FocusAndBackgroundEventsReportWhereThePlayerIsLast) {
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    auto appEvent = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        // Empty means that nothing in the frame concerned focus, which is not the same as false.
        std::optional<bool> focused;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"focus lost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, false},
        {"focus gained", {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, true},
        {"a phone about to go to the background", {appEvent(SDL_APP_WILLENTERBACKGROUND)}, false},
        {"a phone in the background", {appEvent(SDL_APP_DIDENTERBACKGROUND)}, false},
        {"a phone back in front", {appEvent(SDL_APP_DIDENTERFOREGROUND)}, true},
        {"lost then gained in one frame",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         true},
        {"back in front then unfocused",
         {appEvent(SDL_APP_DIDENTERFOREGROUND), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         false},
        {"a resize says nothing of focus", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)}, std::nullopt},
    };
    // The rows share one window, so they also show that focus is not repeated from an earlier
    // poll: the resize row follows one that ended in false and still reads empty.
    for (const Case& c : cases) {
        // Copied by value because SDL_PushEvent() takes a non-const pointer and the case is const.
        for (SDL_Event e : c.events) SDL_PushEvent(&e);
        EXPECT_EQ(window->poll(input).focused, c.focused) << c.what;
    }
}

}  // namespace
