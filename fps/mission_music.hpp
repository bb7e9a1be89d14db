#pragma once
// A mission's music: a calm loop while nobody knows the player is there and an alerted one
// once a guard hunts, both running together from the start so the cross-fade between them
// stays on the beat. Music layer 1, so the menus' music (layer 0) fades out beneath it and
// comes back when the mission ends.

#include <string>

#include "engine/audio/backend.hpp"
#include "engine/component.hpp"

namespace fps {

class MissionMusic : public engine::Script {
    ENGINE_KIND(MissionMusic)
public:
    std::string calm = "music_calm";
    std::string alerted = "music_alert";
    float volume = 0.8f;
    float fadeSeconds = 1.5f;
    int musicLayer = 1;
    bool alert = false;  // set by code: a guard is hunting

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onDestroy() override;
    void onFrame() override;

private:
    void stop();
    engine::audio::VoiceId calm_ = 0;
    engine::audio::VoiceId alerted_ = 0;
    float lookIn_ = 0;
};

}  // namespace fps
