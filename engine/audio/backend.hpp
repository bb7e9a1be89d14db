#pragma once
// Where sound goes. The silent backend (headless runs, tests) only times clips; the
// windowed build plays them through OpenAL (openal_backend.hpp). The audio system decides
// which voices sound and at what gain; a backend only carries that out.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/math.hpp"

namespace engine::audio {

using VoiceId = std::uint64_t;

// Where a voice is heard from. A voice that is not spatial plays at the listener (music,
// the menus' taps); a spatial one is placed in the world and fades with distance.
struct Placement {
    bool spatial = false;
    Vec3 position{};
    float refDistance = 2;   // full volume within this many metres
    float maxDistance = 60;  // no quieter beyond this
    float rolloff = 1;
};

// Headphone rendering: left to the device (on when it reports headphones), or forced.
enum class Hrtf { Auto, Off, On };

struct ClipInfo {
    double seconds = 0;
    float peak = 1;  // the loudest sample, 0 to 1; 1 when it is not known
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Seconds the clip plays at pitch 1. Throws ClipError when it cannot be played.
    virtual double clipLength(std::string_view clip) = 0;
    // Its length and loudest sample; throws ClipError.
    virtual ClipInfo clipInfo(std::string_view clip) { return {clipLength(clip), 1}; }
    void start(VoiceId voice, std::string_view clip, bool loop, float pitch, float volume, double offsetSeconds) {
        start(voice, clip, loop, pitch, volume, offsetSeconds, Placement{});
    }
    virtual void start(VoiceId voice, std::string_view clip, bool loop, float pitch, float volume, double offsetSeconds,
                       const Placement& where) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setPitch(VoiceId voice, float pitch) = 0;
    virtual void setGain(VoiceId, float) {}
    virtual void place(VoiceId, const Placement&) {}
    virtual void setListener(float volume, bool paused) = 0;
    // The listener's pose in world coordinates: +z ahead, +y up, +x to the right.
    virtual void setListenerPose(Vec3 /*position*/, Vec3 /*forward*/, Vec3 /*up*/) {}
    virtual void setHrtf(Hrtf) {}
    // Around one frame's changes, so a device can take them in at once.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // What the device does about headphones: "off", "on: NAME", or "" when nothing is rendered.
    virtual std::string hrtfStatus() const { return ""; }
    // False once the voice has really finished sounding; a backend that only keeps time
    // leaves that to the clock.
    virtual bool sounding(VoiceId) const { return true; }
};

}  // namespace engine::audio
