#pragma once
// Common base of the Animator and Animation components: the clock that turns the
// world's scaled or unscaled time into clip time, and registration with the system.

#include "engine/component.hpp"

namespace engine::anim {

class AnimationSystem;

enum class UpdateMode {
    Scaled,    // game time: stands still at time scale 0
    Unscaled,  // real time: plays on while the game is frozen (tutorial hints)
};

// A player's clip starts when the component activates, counting from that moment (like
// a delayed call: started mid-frame, it first advances in the next frame; its pose and
// events of time 0 come in step 6 of the frame it started in, even at time scale 0).
class Player : public Component {
public:
    UpdateMode updateMode = UpdateMode::Scaled;
    float speed = 1;  // clip seconds per second of the update mode's time; below 0 counts as 0

protected:
    // Started when the component activates, stopped when it deactivates.
    virtual void begin() = 0;
    virtual void end() = 0;
    // Advances by dt seconds of clip time; called in step 6, with 0 while time stands still.
    virtual void update(double dt) = 0;

    // Time passed before this moment is not played (a start or a jump mid-frame).
    void restartClock();
    // Between activation and deactivation.
    bool started() const { return started_; }
    // Starts again from the beginning if started, e.g. after its clip or controller changed.
    void restart();

    void onActivate() override;
    void onDeactivate() override;

private:
    friend class AnimationSystem;
    void step();

    double lastScaled_ = 0;
    double lastUnscaled_ = 0;
    bool registered_ = false;
    bool started_ = false;
};

}  // namespace engine::anim
