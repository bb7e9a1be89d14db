#pragma once
// The renderer: frame step 7 for a world with a window. Draws every active MeshRenderer
// from the main camera (Lambert with the scene's directional lights, ambient and fog; one
// pass, opaque first, then translucent far to near, then the particles of
// engine/render/particles.hpp), then runs the immediate-mode GUI pass, then the 2D layer
// (the UI). Below a render scale of 1 the sky and the scene are drawn into an offscreen
// target that much smaller and stretched (bilinear) over the window before the GUI pass, so
// the HUD and menus stay sharp at the window's full size. The atmosphere is the scene's RenderSettings, except that
// once scripts have used the world's RenderState (engine/render_settings.hpp) its ambient
// colour, fog switch and cookies apply. The frame stays in the back buffer until present(), so a
// screenshot between frames reads exactly what was drawn.
//
// While it lives it is a System of the world and world.services().find<Renderer>().
// The window (and its GL context) must outlive it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/render/bitmap.hpp"
#include "engine/render/overlay.hpp"
#include "engine/world.hpp"

namespace engine::render {

class Window;

class Renderer : public System {
public:
    Renderer(World& world, Window& window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    World& world() const;
    Window& window() const;
    // The size frames are drawn at: the window's drawable pixels.
    int width() const;
    int height() const;

    // The share of the window's width and height the 3D scene is drawn at, from kMinRenderScale
    // to 1 (a value outside reads as the nearest, NaN as 1). Screenshots keep the window's size.
    static constexpr float kMinRenderScale = 0.25f;
    static constexpr float kSoftwareRenderScale = 0.6f;
    void setRenderScale(float scale);
    float renderScale() const;
    // The scene's own pixels at the present scale (the window's size at 1), at least 1 each.
    int sceneWidth() const;
    int sceneHeight() const;
    // What a player of this GL gets unless they choose: the window's size where the GPU has
    // fill rate to spare, less where pixels are the frame's cost (a software rasteriser, phones).
    static float defaultRenderScale(const Window& window);

    void render() override;
    void objectDestroyed(SceneObject& object) override;

    // The immediate-mode GUI pass; world.runGui() unless the UI replaces it.
    std::function<void()> guiPass;
    // The 2D layer, drawn after the GUI pass; nothing until the UI sets it.
    std::function<void(Overlay&)> drawOverlay;

    // The frame drawn last, read before it is presented (top row first).
    // Throw RenderError when nothing has been drawn yet or the file cannot be written.
    Bitmap readPixels() const;
    void screenshot(const std::filesystem::path& file) const;
    bool hasFrame() const;

    // Shows the frame drawn last (swaps buffers); does nothing when there is none.
    void present();
    // Waits until the GL has drawn everything asked of it (benchmarks time whole frames).
    void finish();

    // A screenshot saved in `folder` (made when missing) under a new name:
    // silent-siege-YYYYMMDD-HHMMSS-FRAME.png. Returns the file; throws RenderError.
    std::filesystem::path saveScreenshotIn(const std::filesystem::path& folder) const;

    struct Stats {
        std::int64_t frames = 0;
        int opaqueDrawn = 0;          // last frame
        int translucentDrawn = 0;     // last frame
        int skipped = 0;              // last frame: meshes that could not be drawn (see the log)
        int culled = 0;               // last frame: meshes wholly outside the camera's view
        int drawCalls = 0;            // last frame: scene meshes and 2D batches sent to the GL
        int particlesDrawn = 0;       // last frame
        int textRenders = 0;          // last frame: texts drawn by the font library (0 once all were shown before)
        std::int64_t textsDrawn = 0;  // all frames: texts drawn by the font library
    };
    const Stats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
