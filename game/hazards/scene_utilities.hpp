#pragma once
// Small components scenes attach to objects: a dead enemy's body, an under-water light,
// a spinner, a patrol walker, a follow camera and an on-screen frame-time readout.

#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/nav/nav_agent.hpp"

namespace game::hazards {

// Picks one of four death animations and is gone 5 s later. Its animations may raise
// `slowmo` by name.
class DestroyDeadEnemy : public engine::Script {
    ENGINE_KIND(DestroyDeadEnemy)
public:
    static constexpr double kLifetime = 5;
    void slowmo();

protected:
    void onFirstFrame() override;

private:
    engine::Routine slowmoRoutine();
};

// Projects a looping sequence of frames through the light on its object, with fog on.
class UnderWater : public engine::Script {
    ENGINE_KIND(UnderWater)
public:
    std::vector<std::string> frames;
    engine::Ref<engine::SceneObject> DirLight;
    int index = 0;
    int fps = 30;
    void NextFrame();

protected:
    void onFirstFrame() override;
    void onDeactivate() override;
};

class RotateIt : public engine::Script {
    ENGINE_KIND(RotateIt)
public:
    float speed = 0;

protected:
    void onFrame() override;
};

// Walks its agent from point to point: the first, then random ones.
class Patrol : public engine::Script {
    ENGINE_KIND(Patrol)
public:
    static constexpr float kArrived = 0.5f;
    std::vector<engine::Ref<engine::SceneObject>> points;
    int destPoint = 0;
    engine::Ref<engine::NavAgent> agent;
    void GotoNextPoint();

protected:
    void onFirstFrame() override;
    void onFrame() override;
};

class SmoothFollow : public engine::Script {
    ENGINE_KIND(SmoothFollow)
public:
    engine::Ref<engine::SceneObject> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;

protected:
    void onLateFrame() override;
};

class FPSDisplay : public engine::Script {
    ENGINE_KIND(FPSDisplay)
public:
    float deltaTime = 0;
    // "16.7 ms (60 fps)"
    std::string text() const;

protected:
    void onFrame() override;
    void onGui() override;
};

// Degrees: `from` turned towards `to` by factor t along the shorter way round.
float lerpAngle(float from, float to, float t);

}  // namespace game::hazards
