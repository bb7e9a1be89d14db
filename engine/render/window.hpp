#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0 when
// core is not to be had), loaded through libepoxy so GLX and EGL both work. With
// `offscreen` it renders through SDL's offscreen driver (EGL, no display): tests,
// benchmarks and automation. One window per process.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/bitmap.hpp"

namespace engine {
class Input;
}

namespace engine::render {

// No window could be opened; the message says how to run without a display.
struct DisplayError : RenderError {
    using RenderError::RenderError;
};

struct WindowOptions {
    std::string title = "Silent Siege";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // the desktop's resolution, no mode change
    bool offscreen = false;
    bool vsync = true;  // ignored offscreen
    // OpenGL ES 3.0 only, the API phones have: checks the game draws the same there.
    bool gles = false;
};

// What happened to the window itself since the last poll.
struct WindowEvents {
    bool closeRequested = false;
    bool screenshotRequested = false;  // F12
    bool resized = false;
    // The player's focus as the last focus or background event left it; empty with none.
    std::optional<bool> focused;
    std::vector<std::array<float, 2>> presses;  // pointer presses, drawable pixels from the top left
};

class Window {
public:
    // Throws DisplayError: no display (and offscreen not asked for), or no GL context.
    static std::unique_ptr<Window> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels (HiDPI screens have more pixels than window points).
    int width() const;
    int height() const;
    bool offscreen() const;
    bool gles() const;
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6 on llvmpipe ...", for the log.
    const std::string& description() const;

    void swap();
    // Handles every pending platform event: keys, mouse, touch and gamepads go into
    // `input` (see engine/input.hpp for the names); the rest is returned.
    WindowEvents poll(Input& input);
    // Every pad's motors and the phone's vibrator, where there are any.
    void rumble(float strength, float seconds);

private:
    Window();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
