#pragma once
// Animation: plays one clip on its object. Enabling the component (or activating its
// object) starts the clip from the beginning; disabling it stops the clip.
//
// Fields (scene files):
//   "clip": "BombCutScene"     content/animations/BombCutScene.json, or an inline clip
//                              object (format in engine/anim/clip.hpp)
//   "updateMode": "scaled"     or "unscaled": real time, runs on at time scale 0
//   "speed": 1
// Operations by name: play(), stop().

#include <string>

#include "engine/anim/clip.hpp"
#include "engine/anim/playback.hpp"
#include "engine/anim/player.hpp"

namespace engine::anim {

class Animation final : public Player {
    ENGINE_KIND(Animation)
public:
    // The clip file's name, or empty when `setClip` gave one inline.
    std::string clipName;

    void setClip(ClipPtr clip);  // takes effect at the next start
    ClipPtr clip();              // null when there is none or it cannot be read (logged once)

    // From the beginning, when the component is active and enabled; otherwise nothing.
    void play();
    // Stops without firing further events; the objects keep the pose they have.
    void stop();
    // Started and not yet at the end of a non-looping clip.
    bool isPlaying() const { return playback_.running() && !playback_.ended(); }
    double playTime() const { return playback_.time(); }

protected:
    void begin() override;
    void end() override;
    void update(double dt) override;

private:
    ClipPtr inline_;
    std::string inlineText_;
    ClipPtr bound_;
    bool bindFailed_ = false;
    Playback playback_;
};

}  // namespace engine::anim
