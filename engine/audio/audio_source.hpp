#pragma once
// A sound on a scene object: one clip, played once or looped, at a pitch.
//
// Playback runs in the audio system's time: unscaled, standing still while the listener
// is paused. Pitch is playback speed, so a clip of 2 s at pitch 2 plays for 1 s. A source
// whose object becomes inactive stops, as a source switched off stops sounding. An
// effect is heard from where its object is, and follows it; music plays at the listener.

#include <string>

#include "engine/audio/backend.hpp"
#include "engine/component.hpp"

namespace engine::audio {

class AudioSystem;

class AudioSource : public Script {
    ENGINE_KIND(AudioSource)
public:
    std::string clip;  // content/sounds/<clip>.wav
    bool loop = false;
    // Read when playing starts; setPitch changes a clip that is playing.
    float pitch = 1;
    float volume = 1;
    bool playOnActivate = false;
    std::string bus = "effects";  // or "music"
    int musicLayer = 0;           // music: the highest playing layer is the one heard
    bool spatial = true;          // effects: heard from the object; false: at the listener
    float minDistance = 2;        // full volume within it
    float maxDistance = 60;       // no quieter beyond it

    // From the start of the clip, also when it is already playing.
    void Play();
    void Stop();
    void setPitch(float p);
    void setVolume(float v);
    // Turns the playing clip's own gain to `target` over `seconds`; Play starts at full.
    void fadeTo(float target, float seconds);
    // False once a clip that does not loop has played to its end.
    bool isPlaying() const;
    // Seconds into the clip (within one pass for a looping clip); 0 when not playing.
    double position() const;
    VoiceId voice() const { return playing_ ? voice_ : 0; }

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onDestroy() override;

private:
    bool playing_ = false;
    VoiceId voice_ = 0;
};

}  // namespace engine::audio
