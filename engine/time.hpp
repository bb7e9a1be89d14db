#pragma once
// Frame time. The time scale is the game's one pause switch: 0 stops everything scaled.

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr double kFixedStep = 0.02;
    // A long stall is not replayed as one huge step.
    static constexpr double kMaxFrameStep = 0.25;

    float dt() const { return static_cast<float>(dt_); }
    float unscaledDt() const { return static_cast<float>(unscaledDt_); }
    float scale() const { return scale_; }
    // Ignored while the scale is held.
    void setScale(float s) {
        if (!held_) scale_ = s < 0 ? 0 : s;
    }
    // Keeps the scale as it is against every writer until released: a scene load that has
    // begun counts its wait in game time, and nothing on the way out may stop that clock.
    void holdScale() { held_ = true; }
    void releaseScale() { held_ = false; }
    bool scaleHeld() const { return held_; }
    double total() const { return total_; }
    double unscaledTotal() const { return unscaledTotal_; }
    std::int64_t frameCount() const { return frameCount_; }
    float fixedDt() const { return static_cast<float>(kFixedStep); }

private:
    friend class World;
    double dt_ = 0;
    double unscaledDt_ = 0;
    float scale_ = 1;
    bool held_ = false;
    double total_ = 0;
    double unscaledTotal_ = 0;
    std::int64_t frameCount_ = 0;
};

}  // namespace engine
