#pragma once
// Shared pieces of the animation tests: a script whose operations animation events
// call, and a world with the animation system installed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "tests/engine/probe.hpp"

namespace animtest {

using Lines = std::vector<std::string>;

// Writes "label@frame" into the journal; the rest are the things an event may do to
// its own object.
class Marker : public engine::Script {
    ENGINE_KIND(Marker)
public:
    void Mark(std::string label);
    void Destroy();
    void Hide();
    void StopPlayer();  // disables the object's Animation
    void Restart();     // disables and re-enables the object's Animation
    void Close();       // as a tutorial panel closes: disables the Animation, then hides
    void Wipe();        // replaces the scene, deleting this object inside the event
    void Fail();        // throws
};

engine::anim::ClipPtr clip(const char* json);
engine::anim::ControllerPtr controller(const char* json);

struct AnimTest : ::testing::Test {
    AnimTest();
    testkit::TestWorld t{TESTS_ANIM_CONTENT};
    engine::World& w = t.world;
    engine::anim::AnimationSystem& system = engine::anim::AnimationSystem::of(w);
    engine::LogCapture log{w.log()};

    const Lines& marks() const { return t.journal.lines; }
    // An object with a Marker and an Animation playing `clipJson`.
    engine::anim::Animation& animation(const char* clipJson, const char* name = "o");
    // An object with a Marker and an Animator running `controllerJson`.
    engine::anim::Animator& animator(const char* controllerJson, const char* name = "o");
    void frames(int n, double dt = 1.0 / 50) { t.frames(n, dt); }
    // Runs frames until the journal grows, at most `limit`; the frame it grew on, or 0.
    std::int64_t frameOfNextMark(int limit);
};

}  // namespace animtest
