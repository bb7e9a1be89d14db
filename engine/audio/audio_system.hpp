#pragma once
// The audio of one world: the listener's master volume and global pause, the clock that
// sources play against, and the backend sound goes to.
//
//   engine::World world(config);
//   engine::audio::AudioSystem audio(world);  // after the world, gone before it
//
// Constructing it registers the AudioSource kind and makes it the world's service;
// sources find it there. Sources play in unscaled time (the time scale does not slow
// sound) and stand still while the listener is paused.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/backend.hpp"
#include "engine/world.hpp"

namespace engine::audio {

class SilentBackend;

// Registers AudioSource, for tools that read scene files without an audio system.
void registerKinds(TypeRegistry& types);

class AudioSystem {
public:
    // Without a backend, a SilentBackend over content/sounds/.
    explicit AudioSystem(World& world, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* of(World& world) { return world.services().find<AudioSystem>(); }

    // Master volume, 0 to 1 (values outside are clamped, NaN reads as 0).
    float listenerVolume() const { return volume_; }
    void setListenerVolume(float volume);
    // The global pause: every source stands still while it is set.
    bool listenerPaused() const { return paused_; }
    void setListenerPaused(bool paused);

    // Unscaled seconds since the system started, not counting paused time.
    double playbackTime() const;

    // The clip's length, read once per clip; nullopt after one error line when it cannot be played.
    std::optional<double> clipLength(std::string_view clip);

    AudioBackend& backend() { return *backend_; }
    // The silent backend, when that is the one in use (tests define clips through it).
    SilentBackend* silentBackend();
    VoiceId newVoice() { return nextVoice_++; }
    World& world() { return world_; }

private:
    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    float volume_ = 1;
    bool paused_ = false;
    double pausedSince_ = 0;
    double pausedTotal_ = 0;
    VoiceId nextVoice_ = 1;
    std::map<std::string, std::optional<double>, std::less<>> lengths_;
};

}  // namespace engine::audio
