/*
 * Plays one clip at a time for a scene object through the world's audio system. Play copies the
 * fields into a request and keeps the voice id it gets back; the other calls reach the sound
 * through that id and do nothing to it unless playing_ is set. A field changed directly while the
 * clip sounds counts from the next Play, whereas setPitch and setVolume also reach the live voice.
 */
#include "engine/audio/audio_source.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"

namespace engine::audio {

ENGINE_DEFINE_KIND(AudioSource)

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("pitch", &AudioSource::pitch)
        .field("volume", &AudioSource::volume)
        .field("playOnActivate", &AudioSource::playOnActivate)
        .field("bus", &AudioSource::bus)
        .field("musicLayer", &AudioSource::musicLayer)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .operation("Play", &AudioSource::Play)
        .operation("Stop", &AudioSource::Stop);
    // Read-only, for the automation driver: whether the clip is still sounding.
    FieldInfo playing;
    playing.name = "playing";
    playing.typeName = "bool";
    playing.get = [](const Component& c) { return nlohmann::json(static_cast<const AudioSource&>(c).isPlaying()); };
    playing.set = [](Component&, const nlohmann::json&, RefResolver&) {
        throw FieldError("playing is read-only: call Play or Stop");
    };
    t.info().addField(std::move(playing));
}

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::of(world());
    // Only one voice id is held, so the old voice is stopped before it is overwritten. It stops
    // even when the checks below then refuse the new one.
    if (playing_) Stop();
    if (!system) {
        world().log().error("AudioSource on '" + object().path() + "' cannot play: the world has no audio system");
        return;
    }
    if (clip.empty()) {
        world().log().error("AudioSource on '" + object().path() + "' has no clip to play");
        return;
    }
    VoiceRequest r;
    r.clip = clip;
    r.loop = loop;
    r.pitch = pitch;
    r.volume = volume;
    // Any name but exactly "music", an empty one too, goes to the effects bus.
    r.bus = bus == "music" ? Bus::Music : Bus::Effects;
    r.musicLayer = musicLayer;
    r.spatial = spatial;
    r.follow = Ref<SceneObject>(&object());
    r.refDistance = minDistance;
    r.maxDistance = maxDistance;
    voice_ = system->play(r);
    // A voice id of 0 means nothing was started.
    playing_ = voice_ != 0;
}

void AudioSource::Stop() {
    if (!playing_) return;
    // Cleared first, so a repeated Stop, as from onDeactivate and then onDestroy, returns early.
    playing_ = false;
    if (AudioSystem* system = AudioSystem::of(world())) system->stop(voice_);
}

void AudioSource::setPitch(float p) {
    if (playing_)
        if (AudioSystem* system = AudioSystem::of(world())) system->setPitch(voice_, p);
    pitch = p;
}

void AudioSource::setVolume(float v) {
    if (playing_)
        if (AudioSystem* system = AudioSystem::of(world())) system->setVolume(voice_, v);
    volume = v;
}

// Leaves the volume field alone: after a fade to 0, the next Play starts at the old volume again.
void AudioSource::fadeTo(float target, float seconds) {
    if (playing_)
        if (AudioSystem* system = AudioSystem::of(world())) system->fade(voice_, target, seconds);
}

bool AudioSource::isPlaying() const {
    // playing_ stays set when a clip runs out by itself, so the system has the last word.
    if (!playing_) return false;
    AudioSystem* system = AudioSystem::of(const_cast<AudioSource*>(this)->world());
    return system && system->playing(voice_);
}

double AudioSource::position() const {
    if (!playing_) return 0;
    AudioSystem* system = AudioSystem::of(const_cast<AudioSource*>(this)->world());
    return system ? system->offset(voice_) : 0;
}

void AudioSource::onActivate() {
    if (playOnActivate) Play();
}

void AudioSource::onDeactivate() { Stop(); }

void AudioSource::onDestroy() { Stop(); }

}  // namespace engine::audio
