#pragma once
// The audio of one world: the listener's master volume and global pause, the clock that
// voices play against, the mix, and the backend sound goes to.
//
//   engine::World world(config);
//   engine::audio::AudioSystem audio(world);  // after the world, gone before it
//
// Constructing it registers the AudioSource kind and makes it the world's service;
// sources find it there. Voices play in unscaled time (the time scale does not slow
// sound) and stand still while the listener is paused.
//
// Every sound that plays is a voice here, whichever backend is in use, so headless runs
// keep the same books as the windowed game: a voice has a clip, a place (an object it
// follows, a point, or the listener itself), a bus and a gain. The mix, run once a frame
// (step 7, after everything has moved) and whenever a voice starts:
//  - the listener follows the main camera (tagged "MainCamera", else the first camera);
//  - at most kMaxSameClip voices of one clip sound at once (the newest), and kMaxVoices
//    in all; the others go on silently by the clock, and a loop sounds again once there
//    is room;
//  - music plays by layers: only the highest layer that is playing is heard, the lower
//    ones fade out under it and come back when it ends;
//  - the gains, each weighed by its clip's loudest sample and its distance, are held to a
//    sum of kHeadroom: a louder moment turns every voice down at once and lets them back
//    up over a quarter of a second, so many voices together never clip.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/backend.hpp"
#include "engine/handle.hpp"
#include "engine/world.hpp"

namespace engine::audio {

class SilentBackend;

// Registers AudioSource, for tools that read scene files without an audio system.
void registerKinds(TypeRegistry& types);

enum class Bus { Effects, Music };

struct VoiceRequest {
    std::string clip;
    bool loop = false;
    float pitch = 1;
    float volume = 1;
    Bus bus = Bus::Effects;
    int musicLayer = 0;   // music only: the highest playing layer is the one heard
    bool spatial = true;  // music never is
    Vec3 position{};      // where a spatial voice is, unless it follows an object
    Ref<SceneObject> follow;
    Vec3 offset{};  // from the followed object, in its own axes (a guard's mouth, not his feet)
    float refDistance = 2;
    float maxDistance = 60;
    float fade = 1;  // a gain of its own, for fades
};

class AudioSystem : public System {
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kMaxSameClip = 4;
    static constexpr float kHeadroom = 0.9f;

    // Without a backend, a SilentBackend over content/sounds/.
    explicit AudioSystem(World& world, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* of(World& world) { return world.services().find<AudioSystem>(); }

    // Master volume, 0 to 1 (values outside are clamped, NaN reads as 0).
    float listenerVolume() const { return volume_; }
    void setListenerVolume(float volume);
    // The global pause: every voice stands still while it is set.
    bool listenerPaused() const { return paused_; }
    void setListenerPaused(bool paused);

    // Unscaled seconds since the system started, not counting paused time.
    double playbackTime() const;

    // The clip's length, read once per clip; nullopt after one error line when it cannot be played.
    std::optional<double> clipLength(std::string_view clip);

    // --- Voices ----------------------------------------------------------------------
    // Starts a voice; 0 (after one error line per clip) when the clip cannot be played.
    VoiceId play(const VoiceRequest& request);
    // One-shot effects: at a point, following an object, or at the listener (menus).
    VoiceId playAt(std::string_view clip, Vec3 position, float volume = 1, float pitch = 1);
    VoiceId playOn(SceneObject& object, std::string_view clip, float volume = 1, float pitch = 1, Vec3 offset = {});
    VoiceId playFlat(std::string_view clip, float volume = 1);
    void stop(VoiceId voice);
    // False once a voice that does not loop has played to its end (or was stopped).
    bool playing(VoiceId voice) const;
    // Seconds into the clip (within one pass for a loop); 0 when not playing.
    double offset(VoiceId voice) const;
    void setPitch(VoiceId voice, float pitch);
    void setVolume(VoiceId voice, float volume);
    // Moves the voice's own fade gain to `target` over `seconds` of playback time.
    void fade(VoiceId voice, float target, float seconds);
    float fadeOf(VoiceId voice) const;
    // Voices playing, and those of them that hold a place on the device.
    std::size_t voiceCount() const;
    std::size_t audibleCount() const;
    // The gain the headroom rule gives every voice now, 0 to 1.
    float duck() const { return duck_; }

    // Headphone rendering, handed to the device; the device says what it made of it.
    void setHrtf(Hrtf mode);
    Hrtf hrtf() const { return hrtf_; }

    Vec3 listenerPosition() const { return listenerPos_; }
    // The listener and every playing voice, for the automation driver's state.
    nlohmann::json describe() const;

    // The mix; the frame loop runs it in step 7.
    void update();
    void render() override { update(); }

    AudioBackend& backend() { return *backend_; }
    // The silent backend, when that is the one in use (tests define clips through it).
    SilentBackend* silentBackend();
    World& world() { return world_; }

private:
    struct Voice {
        VoiceId id = 0;
        VoiceRequest request;
        double length = 0;
        float peak = 1;
        double startedAt = 0;  // playback time at the last (re)start
        double offset = 0;     // seconds of clip played at startedAt
        float speed = 1;
        bool audible = false;  // holds a voice on the device
        bool follows = false;  // started on an object
        Vec3 position{};       // where it was at the last mix
        float layerGain = 1;   // music under a higher layer fades to 0
        float fade = 1, fadeTarget = 1, fadeRate = 0;
        float sentGain = -1;
        Vec3 sentPosition{};
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    double played(const Voice& v) const;
    bool alive(const Voice& v) const;
    float gainOf(const Voice& v) const;  // before the duck
    float weight(const Voice& v) const;  // what it adds to the mix at the listener
    Placement placement(const Voice& v) const;
    static Vec3 where(const VoiceRequest& r, const SceneObject& o) { return o.position() + o.rotation() * r.offset; }
    void startOnDevice(Voice& v);
    void silence(Voice& v);
    void makeRoomFor(Voice& v);
    void mix(double dt);
    void followCamera();

    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    float volume_ = 1;
    bool paused_ = false;
    double pausedSince_ = 0;
    double pausedTotal_ = 0;
    VoiceId nextVoice_ = 1;
    std::map<std::string, std::optional<ClipInfo>, std::less<>> clips_;
    std::vector<Voice> voices_;  // in start order
    float duck_ = 1;
    double lastMix_ = 0;
    Hrtf hrtf_ = Hrtf::Auto;
    Ref<SceneObject> camera_;
    double cameraLookedAt_ = -1;
    Vec3 listenerPos_{}, listenerForward_{0, 0, 1}, listenerUp_{0, 1, 0};
    bool poseSent_ = false;
};

}  // namespace engine::audio
