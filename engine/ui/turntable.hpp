#pragma once
// Turntable: the picture of its object's Image, turning. The art scripts render a model's
// turn as frames beside its still picture (characters/operative_male.png turns through
// characters/operative_male_turn/00.png ... 15.png); the renderer shows the frame the
// turntable is at, and the still picture where no frames were rendered. Whatever picture
// the Image shows (a screen switching guns sets another), its own frames turn.
//
// Fields: frames (16), period (4 s a turn), in unscaled time so a paused screen still turns.
// Read only: frame (the one shown now).

#include <filesystem>
#include <string>

#include "engine/component.hpp"

namespace engine::ui {

class Turntable : public Component {
    ENGINE_KIND(Turntable)
public:
    int frames = 16;
    float period = 4;
    int frame = 0;  // set by code

    // The frame's file for a still picture's file ("guns/gun3.png", 5 → "guns/gun3_turn/05.png");
    // empty for a file that is not a .png.
    static std::string frameFile(const std::string& still, int frame);
    // Whether frames were rendered for that still picture (its frame 00 exists), asked of
    // the disk once each time the picture changes.
    bool hasFrames(const std::filesystem::path& picturesDir, const std::string& still);

protected:
    void onActivate() override;
    void onFrame() override;

private:
    double clock_ = 0;
    std::string checked_;
    bool found_ = false;
};

}  // namespace engine::ui
