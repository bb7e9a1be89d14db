/*
 * Runs a clock down and fails the mission once it drops below zero. onFrame() does the arithmetic,
 * while the display() routine copies minutes and seconds to the label at its own slower pace.
 * Setting stop ends both, and the routine is not started again.
 */
#include "game/mission/countdown.hpp"

#include <cmath>
#include <cstdio>

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/mission/level_manager.hpp"

namespace game {

ENGINE_DEFINE_KIND(Countdown)

void Countdown::describe(engine::TypeBuilder<Countdown>& t) {
    t.field("timeLeft", &Countdown::timeLeft)
        .field("stop", &Countdown::stop)
        .field("minutes", &Countdown::minutes)
        .field("seconds", &Countdown::seconds)
        .field("text", &Countdown::text);
}

std::string Countdown::format(float minutes, float seconds) {
    // Whole numbers rounded half away from zero, seconds padded to two digits.
    const long m = std::lround(minutes);
    const long s = std::lround(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", m, s);
    return buf;
}

void Countdown::onFirstFrame() { startRoutine(display()); }

void Countdown::onFrame() {
    if (stop) return;
    timeLeft -= time().dt();
    minutes = std::floor(timeLeft / 60.0f);
    // Capped because format() rounds: 119.7 seconds left gives minute 1 and 59.7, which would
    // otherwise read 1:60.
    seconds = std::fmin(std::fmod(timeLeft, 60.0f), 59.0f);
    // floor() gives -1 as soon as timeLeft is below 0; at exactly 0 the clock still runs.
    if (minutes < 0) {
        stop = true;
        if (LevelManager* lm = LevelManager::Instance())
            lm->LevelFail(1);
        else
            world().log().error("Countdown on '" + object().path() + "' ran out with no LevelManager to fail");
        minutes = 0;
        seconds = 0;
    }
}

engine::Routine Countdown::display() {
    while (!stop) {
        if (text) text->text = format(minutes, seconds);
        co_await engine::seconds(0.5);
    }
}

}  // namespace game
