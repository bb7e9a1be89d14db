#pragma once
// Small kinds for the demo scenes: enough behaviour over time (per-frame steps, delayed
// calls, routines, scene changes, device calls) for the automation driver to show.

#include <string>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"

namespace demo {

class DemoLabel : public engine::Script {
    ENGINE_KIND(DemoLabel)
public:
    std::string text;
};

// Turns its object about the vertical axis, counts spins on its label, pulses in the log.
class DemoSpinner : public engine::Script {
    ENGINE_KIND(DemoSpinner)
public:
    float speed = 90;  // degrees per second of scaled time
    float angle = 0;   // current turn, 0..360
    int counter = 0;
    int pulses = 3;
    float pulseInterval = 0.5f;
    engine::Ref<DemoLabel> label;
    engine::Ref<engine::SceneObject> buddy;

    void Spin();
    void SetSpeed(float degreesPerSecond);
    void Rename(std::string name);
    void ToggleBuddy();
    void Follow(engine::SceneObject* other);

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine pulse();
};

// Scene flow for the demo: moves on to the next scene and quits after set times, opens
// addresses and sets the time scale on request, notes the back key.
class DemoDirector : public engine::Script {
    ENGINE_KIND(DemoDirector)
public:
    std::string nextScene;
    float nextAfter = 0;  // seconds of scaled time; 0 waits for Go
    float quitAfter = 0;  // seconds of scaled time; 0 waits for Quit

    void Go();
    void Quit();
    void Open(std::string address);
    void SetTimeScale(float scale);

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    bool backWasHeld_ = false;
};

// Its object survives scene loads.
class DemoKeepAlive : public engine::Script {
    ENGINE_KIND(DemoKeepAlive)
protected:
    void onCreate() override;
};

}  // namespace demo
