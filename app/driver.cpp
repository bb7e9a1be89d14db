#include "app/driver.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/world.hpp"
#include "platform/settings_store.hpp"

namespace app {

Driver::Driver(engine::World& world, platform::SettingsStore& store, EventStream& events, Automation automation,
               double step)
    : world_(world),
      store_(store),
      events_(events),
      automation_(std::move(automation)),
      step_(step),
      device_(world.log()) {
    if (!(step_ >= kMinStep) || step_ > engine::Time::kMaxFrameStep)
        throw std::invalid_argument("the step must be from " + std::to_string(kMinStep) + " to " +
                                    std::to_string(engine::Time::kMaxFrameStep) + " s");
    device_.onOpen = [this](const std::string& address) { events_.emit({{"type", "open"}, {"address", address}}); };
    // The game may ask to quit in the middle of a frame; the quit happens once control is
    // back with the driver, as the platform would after the frame.
    device_.onQuit = [this] { deviceQuit_ = true; };
    world_.services().set<platform::SettingsStore>(&store_);
    world_.services().set<platform::Device>(&device_);
    // The game's save points: a scene change, the player leaving (below) and the quit. The
    // store writes in the background; these wait until what it holds is on disk.
    previousSceneLoaded_ = world_.onSceneLoaded;
    world_.onSceneLoaded = [this](const std::string& name) {
        store_.flush();
        if (previousSceneLoaded_) previousSceneLoaded_(name);
    };
}

Driver::~Driver() {
    world_.onSceneLoaded = previousSceneLoaded_;
    world_.services().set<platform::Device>(nullptr);
    world_.services().set<platform::SettingsStore>(nullptr);
}

void Driver::emitError(int line, const std::string& message) {
    events_.emit({{"type", "error"}, {"line", line}, {"message", message}});
}

bool Driver::checkQuit() {
    if (!finished_ && (deviceQuit_ || world_.quitRequested())) quit();
    return finished_;
}

void Driver::quit() {
    if (finished_) return;
    if (!world_.quitRequested()) world_.quit();
    events_.emit({{"type", "quit"}});
    finished_ = true;
    store_.flush();
}

void Driver::setFocused(bool focused) {
    if (focused == world_.focused()) return;
    events_.emit({{"type", "focus"}, {"focused", focused}});
    world_.setFocused(focused);
    // A phone may end a backgrounded game without warning.
    if (!focused) store_.flush();
}

void Driver::frame() {
    if (finished_) return;
    double dt = step_;
    if (clock_) {
        std::optional<double> t = clock_->nextFrame();
        if (!t) {
            quit();
            return;
        }
        dt = *t;
    }
    world_.frame(dt);
    checkQuit();
    // Nobody can see the rest of the run.
    if (events_.failure()) finished_ = true;
}

void Driver::frames(std::int64_t n) {
    for (std::int64_t i = 0; i < n && !finished_; ++i) frame();
}

std::int64_t Driver::framesFor(double seconds) const {
    if (seconds <= 0) return 0;
    // The tolerance keeps 1 s at 1/60 s from becoming 61 frames through rounding.
    double frames = std::ceil(seconds / step_ - 1e-6);
    // Beyond the largest count the conversion is undefined (on x86 it turned negative: no frames).
    if (!(frames < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(frames);
}

void Driver::advance(double seconds) {
    if (!clock_) {
        frames(framesFor(seconds));
        return;
    }
    double end = world_.time().unscaledTotal() + seconds;
    while (!finished_ && world_.time().unscaledTotal() < end) frame();
}

int Driver::runScript(std::string_view text) {
    std::vector<ScriptLine> lines;
    std::vector<const Command*> commands;
    try {
        lines = parseScript(text);
        commands = checkScript(automation_.commands, lines);
    } catch (const ScriptError& e) {
        emitError(e.line, e.what());
        return kExitCommandFailed;
    }
    for (std::size_t i = 0; i < lines.size() && !finished_; ++i) {
        line_ = lines[i].number;
        try {
            commands[i]->run(*this, CommandArgs(lines[i]));
        } catch (const std::exception& e) {
            // Engine errors (unknown operation, bad argument) and game exceptions alike.
            emitError(line_, e.what());
            line_ = 0;
            return kExitCommandFailed;
        }
        checkQuit();
    }
    line_ = 0;
    return kExitOk;
}

int Driver::runFor(double seconds) {
    frames(framesFor(seconds));
    return kExitOk;
}

}  // namespace app
