#pragma once
// Sound the player hears, through OpenAL: one buffer per clip (16-bit PCM WAV under
// content/sounds/, mono or stereo), one source per playing voice, the listener's gain as
// the master volume, and the global pause holding every source where it is.
//
//   auto backend = openAudioOutput(contentDir / "sounds", world.log());
//   engine::audio::AudioSystem audio(world, std::move(backend));
//
// A spatial voice's source is placed in the world (inverse distance, clamped, at the
// distances the voice gives) and the listener follows the camera; OpenAL Soft's output
// limiter is asked for, and headphone rendering (HRTF) is left to the device or forced.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/backend.hpp"

namespace engine {
class Log;
}

namespace engine::audio {

class OpenAlBackend final : public AudioBackend {
public:
    // Null when no output device (or no context on it) can be opened.
    static std::unique_ptr<OpenAlBackend> open(std::filesystem::path soundsDir);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    // The name the device gives itself ("No Output" for the null driver).
    std::string deviceName() const;

    using AudioBackend::start;
    double clipLength(std::string_view clip) override;
    ClipInfo clipInfo(std::string_view clip) override;
    void start(VoiceId voice, std::string_view clip, bool loop, float pitch, float volume, double offsetSeconds,
               const Placement& where) override;
    void stop(VoiceId voice) override;
    void setPitch(VoiceId voice, float pitch) override;
    void setGain(VoiceId voice, float gain) override;
    void place(VoiceId voice, const Placement& where) override;
    void setListener(float volume, bool paused) override;
    void setListenerPose(Vec3 position, Vec3 forward, Vec3 up) override;
    void setHrtf(Hrtf mode) override;
    void beginUpdate() override;
    void endUpdate() override;
    std::string hrtfStatus() const override;
    // False once the voice's source has played its clip to the end (or never got one).
    bool sounding(VoiceId voice) const override;

    // Seconds into the clip that the voice's source has reached; 0 when it has none.
    double offsetOf(VoiceId voice) const;
    // Voices that hold a source, playing or finished.
    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct Clip {
        unsigned buffer = 0;
        double seconds = 0;
        float peak = 1;
    };
    struct Voice {
        unsigned source = 0;
        bool held = false;  // pitch 0: the clip stands still
    };

    OpenAlBackend(std::filesystem::path soundsDir, void* device, void* context);
    const Clip& load(std::string_view clip);
    unsigned takeSource();
    void releaseSource(unsigned source);
    // Plays or pauses the voice's source to match its hold and the global pause.
    void apply(const Voice& voice) const;
    void placeSource(unsigned source, const Placement& where) const;

    std::filesystem::path soundsDir_;
    void* device_;   // ALCdevice*, kept out of this header
    void* context_;  // ALCcontext*
    std::map<std::string, Clip, std::less<>> clips_;
    std::map<VoiceId, Voice> voices_;
    std::vector<unsigned> freeSources_;
    bool paused_ = false;
    void (*deferUpdates_)() = nullptr;  // AL_SOFT_deferred_updates, when the library has it
    void (*processUpdates_)() = nullptr;
};

// The OpenAL backend when a device opens; otherwise the silent one, after one info line
// in the log saying that the game runs silent.
std::unique_ptr<AudioBackend> openAudioOutput(const std::filesystem::path& soundsDir, Log& log);

}  // namespace engine::audio
