#include "engine/audio/audio_source.hpp"

#include <cmath>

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
    if (playing_) Stop();
    if (!system) {
        world().log().error("AudioSource on '" + object().path() + "' cannot play: the world has no audio system");
        return;
    }
    if (clip.empty()) {
        world().log().error("AudioSource on '" + object().path() + "' has no clip to play");
        return;
    }
    auto length = system->clipLength(clip);
    if (!length) return;
    length_ = *length;
    speed_ = std::fabs(pitch);
    startedAt_ = system->playbackTime();
    offset_ = 0;
    voice_ = system->newVoice();
    playing_ = true;
    system->backend().start(voice_, clip, loop, pitch, volume, 0);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    if (AudioSystem* system = AudioSystem::of(world())) system->backend().stop(voice_);
}

void AudioSource::setPitch(float p) {
    if (playing_) {
        offset_ = played();
        if (AudioSystem* system = AudioSystem::of(world())) {
            startedAt_ = system->playbackTime();
            system->backend().setPitch(voice_, p);
        }
        speed_ = std::fabs(p);
    }
    pitch = p;
}

double AudioSource::played() const {
    AudioSystem* system = AudioSystem::of(world());
    if (!system) return offset_;
    return offset_ + (system->playbackTime() - startedAt_) * speed_;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !(loop || played() < length_)) return false;
    // A real device may have finished (or lost) the clip before the clock says so.
    AudioSystem* system = AudioSystem::of(world());
    return !system || system->backend().sounding(voice_);
}

double AudioSource::position() const {
    if (!isPlaying()) return 0;
    double p = played();
    return loop && length_ > 0 ? std::fmod(p, length_) : p;
}

void AudioSource::onActivate() {
    if (playOnActivate) Play();
}

void AudioSource::onDeactivate() { Stop(); }

void AudioSource::onDestroy() { Stop(); }

}  // namespace engine::audio
