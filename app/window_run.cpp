#include "app/window_run.hpp"

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>

#include "app/driver.hpp"
#include "app/game_services.hpp"
#include "app/window_ads.hpp"
#include "engine/audio/openal_backend.hpp"
#include "engine/preferences.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/ui_drawing.hpp"
#include "engine/render/window.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "game/game_state/scene_flow.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_platform.hpp"
#endif

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

class WindowHost final : public SessionHost, public FrameClock {
public:
    WindowHost(const RunOptions& o) : options_(o) {}

    int attach(engine::World& world, Driver& driver, std::ostream& err) override {
        engine::render::WindowOptions wo;
        wo.width = options_.width;
        wo.height = options_.height;
        wo.fullscreen = options_.fullscreen;
        try {
            window_ = engine::render::Window::open(wo);
            renderer_ = std::make_unique<engine::render::Renderer>(world, *window_);
            missionScale_ = options_.renderScale.value_or(engine::render::Renderer::defaultRenderScale(*window_));
        } catch (const engine::render::DisplayError& e) {
            err << "silent-siege: " << e.what() << "\n";
            window_.reset();
            return kExitNoDisplay;
        } catch (const engine::render::RenderError& e) {
            err << "silent-siege: " << e.what() << "\n";
            renderer_.reset();
            window_.reset();
            return kExitNoDisplay;
        }
        world_ = &world;
        driver_ = &driver;
        ui_ = world.services().find<engine::ui::UiSystem>();
        if (ui_) {
            ui_->setScreenSize(screenSize());
            engine::render::attachUi(*renderer_, *ui_);
        }
        // Ads lie over the game's own screens, as a real network's do.
        auto drawGame = renderer_->drawOverlay;
        renderer_->drawOverlay = [drawGame, &world](engine::render::Overlay& o) {
            if (drawGame) drawGame(o);
            drawAds(world, o);
        };
        // The game's rumbles reach the pads' motors and the phone's vibrator.
        if (auto* h = dynamic_cast<HapticsOutput*>(world.services().find<engine::Haptics>()))
            h->device = [w = window_.get()](float strength, float seconds) { w->rumble(strength, seconds); };
        driver.setClock(this);
        last_ = Clock::now();
        return 0;
    }

    // The player hears the game; without a sound device it runs silent, as headless runs do.
    std::unique_ptr<engine::audio::AudioBackend> audioBackend(engine::World& world) override {
        return engine::audio::openAudioOutput(world.config().contentDir / "sounds", world.log());
    }

    void detach() override {
        if (world_)
            if (auto* h = dynamic_cast<HapticsOutput*>(world_->services().find<engine::Haptics>())) h->device = nullptr;
        if (driver_) driver_->setClock(nullptr);
        if (renderer_ && ui_) engine::render::detachUi(*renderer_);
        renderer_.reset();
        window_.reset();
        driver_ = nullptr;
        world_ = nullptr;
        ui_ = nullptr;
    }

    int play(Driver& driver, std::optional<double> seconds) override {
        if (seconds)
            driver.advance(*seconds);
        else
            while (!driver.finished()) driver.frame();
        return kExitOk;
    }

    std::optional<double> nextFrame() override {
        engine::render::WindowEvents ev = window_->poll(world_->input());
        // The frame drawn last is still in the back buffer until it is shown below.
        if (ev.screenshotRequested) saveScreenshot();
        renderer_->present();
#ifdef __EMSCRIPTEN__
        // The page shows the frame and delivers input only while the game has given control back.
        platform::web::nextFrame();
#endif
        if (ev.closeRequested) return std::nullopt;
        // Before the frame, so a mission left mid-frame is already paused in it.
        if (ev.focused) driver_->setFocused(*ev.focused);
        if (ui_) {
            ui_->setScreenSize(screenSize());
            for (auto [x, y] : ev.presses)
                if (!tapAd(*world_, {x, y}, screenSize())) ui_->tapAt({x, y});
        }
        // The player's frame-rate cap, in a window only: offscreen runs measure the renderer.
        if (!window_->offscreen())
            if (const auto* prefs = world_->services().find<engine::Preferences>(); prefs && prefs->frameRateCap > 0)
                std::this_thread::sleep_until(last_ + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(1.0 / prefs->frameRateCap)));
        Clock::time_point now = Clock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        // The missions' 3D is where the pixels cost; the menus draw little behind them, and at
        // full size that costs less than stretching a smaller picture over the window.
        std::string_view scene = world_->sceneName();
        bool mission = scene == game::scenes::GamePlay || scene == game::scenes::StartingCutScene ||
                       scene == game::scenes::EndingCutScene;
        renderer_->setRenderScale(mission ? missionScale_ : 1.0f);
        // Loading before the first frame is not play time; after that the world clamps stalls.
        if (std::exchange(firstFrame_, false)) return driver_->step();
        return dt;
    }

private:
    engine::ui::Vec2 screenSize() const {
        return {static_cast<float>(window_->width()), static_cast<float>(window_->height())};
    }

    void saveScreenshot() {
        try {
            std::filesystem::path file = renderer_->saveScreenshotIn(options_.dataDir / "screenshots");
            // The data directory's own path is the player's business, not the log's.
            world_->log().info("screenshot saved: screenshots/" + file.filename().string() + " in the data directory");
        } catch (const std::exception& e) {
            world_->log().error(std::string("screenshot not saved: ") + e.what());
        }
    }

    const RunOptions& options_;
    std::unique_ptr<engine::render::Window> window_;
    std::unique_ptr<engine::render::Renderer> renderer_;
    engine::World* world_ = nullptr;
    Driver* driver_ = nullptr;
    engine::ui::UiSystem* ui_ = nullptr;
    Clock::time_point last_;
    bool firstFrame_ = true;
    float missionScale_ = 1;  // the render scale in missions
};

}  // namespace

int runWindowed(const RunOptions& options, std::ostream& events, std::ostream& err) {
    WindowHost host(options);
    return runSession(options, events, err, &host);
}

}  // namespace app
