#pragma once
// A sound on a scene object: one clip, played once or looped, at a pitch.
//
// Playback runs in the audio system's time: unscaled, standing still while the listener
// is paused. Pitch is playback speed, so a clip of 2 s at pitch 2 plays for 1 s. A source
// whose object becomes inactive stops, as a source switched off stops sounding.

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

    // From the start of the clip, also when it is already playing.
    void Play();
    void Stop();
    void setPitch(float p);
    // False once a clip that does not loop has played to its end.
    bool isPlaying() const;
    // Seconds into the clip (within one pass for a looping clip); 0 when not playing.
    double position() const;

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onDestroy() override;

private:
    double played() const;

    bool playing_ = false;
    double length_ = 0;
    double startedAt_ = 0;  // audio system playback time at the last (re)start
    double offset_ = 0;     // seconds of clip already played at startedAt_
    float speed_ = 1;
    VoiceId voice_ = 0;
};

}  // namespace engine::audio
