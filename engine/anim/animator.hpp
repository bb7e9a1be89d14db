#pragma once
// Animator: an animation controller on a scene object. It plays the clip of its current
// state and moves between states by its transitions, whose conditions read the bool
// and int parameters that scripts and events set by name.
//
// Fields (scene files):
//   "controller": "Lift"             content/animations/Lift.json, or an inline controller
//                                    object (format in engine/anim/controller.hpp)
//   "updateMode": "scaled"           or "unscaled": real time, runs on at time scale 0
//   "speed": 1
//   "parameters": {"fly": true}      initial values over the controller's; reading the
//                                    field gives the current values
//   "state": "Idle"                  the state to start in; reading it gives the current one
// Operations by name: setBool("fly=true"), setInt("AnimationNumber=3"), play("Idle").
//
// The controller is read at the first activation or parameter access. Parameters keep
// their values across deactivation; each activation starts the start state from time 0.
// In step 6 the current clip advances (its events fire), then the first transition whose
// conditions hold moves to its state, which starts at once from time 0 (its time-0
// events fire in the same frame). At most one transition per frame, and none in a frame
// in which no time passed for it (time scale 0 when scaled, or just started).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller.hpp"
#include "engine/anim/playback.hpp"
#include "engine/anim/player.hpp"
#include "engine/reflection.hpp"

namespace engine::anim {

// A parameter that the controller doesn't have, or one of the other type. Thrown, so
// the step that asked for it stops with the error.
struct ParameterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Animator final : public Player {
    ENGINE_KIND(Animator)
public:
    // The controller file's name, or empty when `setController` gave one inline.
    std::string controllerName;

    // Starts over with it (from the start state, parameters from its initial values).
    void setController(ControllerPtr controller);
    ControllerPtr controller();  // null when it cannot be read (logged once)

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name);
    void setInt(std::string_view name, int value);
    int getInt(std::string_view name);
    bool hasParameter(std::string_view name);

    // Jumps to a state, from time 0; throws ParameterError for an unknown state.
    void play(std::string_view state);
    // The current state's name; empty while inactive or without a controller.
    const std::string& currentState() const;
    double stateTime() const { return playback_.time(); }
    // The current state's clip reached its end (a state without a clip: at once).
    bool stateEnded() const { return state_ >= 0 && (!playback_.running() || playback_.ended()); }

    // Operations by name: "name=value".
    void setBoolOp(std::string arg);
    void setIntOp(std::string arg);
    void playOp(std::string state);

protected:
    void begin() override;
    void end() override;
    void update(double dt) override;

private:
    bool bind();
    void controllerChanged();
    std::string who() const;  // the start of a diagnostic line
    ParamValue& parameter(std::string_view name, bool wantBool);
    void enter(int state);

    ControllerPtr inline_;
    std::string inlineText_;
    std::map<std::string, ParamValue, std::less<>> overrides_;
    std::string startState_;

    ControllerPtr bound_;
    bool bindFailed_ = false;
    std::map<std::string, ParamValue, std::less<>> params_;
    std::vector<ClipPtr> clips_;  // per state; null when it has no clip or it failed to load
    int state_ = -1;
    bool entered_ = false;  // a state was entered and has not been evaluated yet
    Playback playback_;
};

}  // namespace engine::anim
