#pragma once
// The bomb of a bomb mission: the player's first entry plays the defusal cut scene behind
// the input block panel; its end starts the bar and the mission's enemy spawning; a full
// bar completes the mission.

#include "engine/audio/backend.hpp"
#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/ui/image.hpp"

namespace game::hazards {

class BombDiffsuer : public engine::Script {
    ENGINE_KIND(BombDiffsuer)
public:
    // Progress per second of scaled time: a full bar takes 60 s on any frame rate.
    static constexpr double kFillPerSecond = 1.0 / 60.0;
    static constexpr double kStep = 0.05;

    engine::Ref<engine::ui::Image> completionBarImg;
    engine::Ref<engine::SceneObject> imageObj;
    bool once = true;
    float fillBarPer = 0;

    void bombDiffuseCutSceneEnd();

protected:
    void onTriggerEnter(engine::SceneObject& other) override;
    void onTriggerLeave(engine::SceneObject& other) override;

private:
    engine::Routine BombTimer();
    double lastStep_ = 0;              // scaled time of the previous bar step
    engine::audio::VoiceId tick_ = 0;  // the ticking while the bar fills
};

}  // namespace game::hazards
