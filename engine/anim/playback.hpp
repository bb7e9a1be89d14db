#pragma once
// Plays one clip on an object: keeps its time, writes its tracks, fires its events.
// Shared by the Animator (one per state) and the Animation component.

#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/handle.hpp"

namespace engine {
class Component;
class SceneObject;
}  // namespace engine

namespace engine::anim {

class Playback {
public:
    enum class Result { Continue, Interrupted };

    // From time 0; track targets are resolved now (a missing one is logged and skipped).
    // The first advance also fires events at time 0 and writes the pose at time 0.
    void start(ClipPtr clip, Component& owner);
    void stop();

    bool running() const { return clip_ != nullptr; }
    const ClipPtr& clip() const { return clip_; }
    // Waiting for its first advance since start().
    bool fresh() const { return fresh_; }
    // A non-looping clip that has reached its end.
    bool ended() const { return ended_; }
    // Played through its length at least once (a looping clip too).
    bool playedThrough() const;
    // Position within the clip, 0 to its length.
    double time() const;

    // Moves on by dt seconds of clip time. Interrupted means an event or track stopped,
    // restarted, deactivated or destroyed the owner: the caller must return at once
    // without touching its own members.
    Result advance(double dt, Component& owner);

private:
    ClipPtr clip_;
    std::vector<Ref<SceneObject>> targets_;  // one per track, empty when unresolved
    double played_ = 0;                      // seconds since start, not wrapped
    bool fresh_ = false;
    bool ended_ = false;
    unsigned generation_ = 0;  // bumped by start() and stop(), to notice re-entry
};

}  // namespace engine::anim
