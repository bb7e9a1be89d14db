#pragma once
// The mission's time limit. It counts down in scaled time, shows minutes and seconds
// every half second of scaled time, and fails the mission once when it runs out. The
// mission controller writes timeLeft and stop directly and reads timeLeft.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"
#include "engine/ui/label.hpp"

namespace game {

class Countdown : public engine::Script {
    ENGINE_KIND(Countdown)
public:
    float timeLeft = 0;  // may end below 0
    bool stop = false;   // never cleared within a scene
    float minutes = 0;
    float seconds = 0;  // at most 59, so the label never reads 60
    engine::Ref<engine::ui::Label> text;

    // "{0:0}:{1:00}": whole minutes, a colon, whole seconds with at least two digits.
    static std::string format(float minutes, float seconds);

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine display();
};

}  // namespace game
