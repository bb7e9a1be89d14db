#pragma once
// Where sound goes. The silent backend (headless runs, tests) only times clips; the
// windowed build plays them through OpenAL (openal_backend.hpp).

#include <cstdint>
#include <string_view>

namespace engine::audio {

using VoiceId = std::uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Seconds the clip plays at pitch 1. Throws ClipError when it cannot be played.
    virtual double clipLength(std::string_view clip) = 0;
    virtual void start(VoiceId voice, std::string_view clip, bool loop, float pitch, float volume,
                       double offsetSeconds) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setPitch(VoiceId voice, float pitch) = 0;
    virtual void setListener(float volume, bool paused) = 0;
    // False once the voice has really finished sounding; a backend that only keeps time
    // leaves that to the clock.
    virtual bool sounding(VoiceId) const { return true; }
};

}  // namespace engine::audio
