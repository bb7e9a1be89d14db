#include "engine/render/window.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/input.hpp"
#include "engine/render/sdl_input.hpp"

namespace engine::render {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    bool gles = false;
    std::string description;
    InputFeed feed;
    Uint32 extras = 0;          // the sensor and haptic subsystems this window brought up
    GLsync inFlight = nullptr;  // offscreen: the fence of the frame still being drawn
};

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;

const char* const kHowToRunWithoutDisplay =
    "To play without a display run `silent-siege --headless` (automation: --script FILE); "
    "to render without one (screenshots, offscreen automation) set SDL_VIDEODRIVER=offscreen.";

// A driver that draws nowhere only counts as a window when the user asked for it by name:
// SDL falls back to them quietly when there is no display.
bool asked(const char* driver) {
    const char* env = std::getenv("SDL_VIDEODRIVER");
    return env && std::strstr(env, driver) != nullptr;
}

// Mesa's drivers leave memory behind each time they are unloaded, which SDL does when the
// last window closes; kept resident, a window can close and open again without a leak.
void keepGlDriversResident() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/dri/") != std::string_view::npos && path.ends_with("_dri.so"))
                if (void* h = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
            return 0;
        },
        nullptr);
}

std::string glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    if (impl_->inFlight) glDeleteSync(impl_->inFlight);
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    const Uint32 extras = impl_->extras;
    impl_.reset();  // its input feed closes gamepads before the subsystem goes
    if (extras) SDL_QuitSubSystem(extras);
    SDL_QuitSubSystem(kSubsystems);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::unique_ptr<Window> Window::open(const WindowOptions& o) {
    if (o.width <= 0 || o.height <= 0) throw DisplayError("a window needs a positive size");
    if (o.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int rc = SDL_InitSubSystem(kSubsystems);
    if (o.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(kSubsystems);
        throw DisplayError("cannot open a window: no display (" + why + "). " + kHowToRunWithoutDisplay);
    }
    std::unique_ptr<Window> w(new Window());  // from here its destructor undoes the init
    Impl& im = *w->impl_;
    // Gyroscopes and vibrators are extras: a device without them still plays.
    for (Uint32 extra : {static_cast<Uint32>(SDL_INIT_SENSOR), static_cast<Uint32>(SDL_INIT_HAPTIC)})
        if (SDL_InitSubSystem(extra) == 0) im.extras |= extra;
    im.feed.openSensors();
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driverName = driver ? driver : "";
    im.offscreen = driverName == "offscreen" || driverName == "dummy";
    if (im.offscreen && !o.offscreen && !asked(driverName.c_str()))
        throw DisplayError("cannot open a window: no display (SDL found only its '" + driverName + "' driver). " +
                           kHowToRunWithoutDisplay);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Desktop GL 3.3 core first; GL ES 3.0 (what phones have) when the driver offers no core.
    struct Attempt {
        int profile, major, minor;
        bool es;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    std::string failures;
    for (const Attempt& a : attempts) {
        if (o.gles && !a.es) continue;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        if (!a.es) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        if (!im.window) {
            im.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                         o.height, flags);
            if (!im.window) {
                std::string why = SDL_GetError();
                throw DisplayError("cannot open a window (" + why + "). " + kHowToRunWithoutDisplay);
            }
        }
        im.context = SDL_GL_CreateContext(im.window);
        if (im.context) {
            im.gles = a.es;
            break;
        }
        failures += std::string(failures.empty() ? "" : "; ") + (a.es ? "OpenGL ES 3.0: " : "OpenGL 3.3 core: ") +
                    SDL_GetError();
        // A window made for one context type may not take the other: start afresh.
        SDL_DestroyWindow(im.window);
        im.window = nullptr;
    }
    if (!im.context) throw DisplayError("cannot create an OpenGL context (" + failures + ")");
    SDL_GL_MakeCurrent(im.window, im.context);
    int version = epoxy_gl_version();
    if (version < (im.gles ? 30 : 33))
        throw DisplayError("the OpenGL context is version " + std::to_string(version / 10) + "." +
                           std::to_string(version % 10) + ", older than the game needs");
    if (!im.offscreen) SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    keepGlDriversResident();
    std::string versionText = glString(GL_VERSION);
    if (!versionText.starts_with("OpenGL"))
        versionText = "OpenGL " + versionText;  // desktop drivers leave the name out
    im.description = versionText + " on " + glString(GL_RENDERER) + " (SDL driver " + driverName + ")";
    return w;
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

bool Window::offscreen() const { return impl_->offscreen; }
bool Window::gles() const { return impl_->gles; }
const std::string& Window::description() const { return impl_->description; }

void Window::swap() {
    SDL_GL_SwapWindow(impl_->window);
    if (!impl_->offscreen) return;
    // A pixel-buffer surface's swap waits for nothing, and the software renderer would queue
    // frames without end: keep one in flight, as a double-buffered screen does, so the next
    // frame's game and draw calls run while this one is rasterised.
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (impl_->inFlight) {
        glClientWaitSync(impl_->inFlight, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(impl_->inFlight);
    }
    impl_->inFlight = done;
}

void Window::rumble(float strength, float seconds) { impl_->feed.rumble(strength, seconds); }

WindowEvents Window::poll(Input& input) {
    WindowEvents out;
    impl_->feed.beginFrame(input);
    int pw = 0, ph = 0;
    SDL_GetWindowSize(impl_->window, &pw, &ph);
    float sx = pw > 0 ? static_cast<float>(width()) / static_cast<float>(pw) : 1.0f;
    float sy = ph > 0 ? static_cast<float>(height()) / static_cast<float>(ph) : 1.0f;
    impl_->feed.setPixelScale(sx, sy);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.closeRequested = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) out.resized = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.focused = true;
                break;
            // A phone going to the background may not unfocus its window first.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                out.focused = false;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                out.focused = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) out.screenshotRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.presses.push_back({static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
                break;
            default:
                break;
        }
        impl_->feed.handle(e, input);
    }
    impl_->feed.endFrame(input);
    return out;
}

}  // namespace engine::render
