#include "engine/audio/audio_system.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/audio/wav_info.hpp"

namespace engine::audio {

void registerKinds(TypeRegistry& types) { types.of<AudioSource>(); }

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(world), backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<SilentBackend>(world_.config().contentDir / "sounds");
    registerKinds(world_.types());
    backend_->setListener(volume_, paused_);
    world_.services().set<AudioSystem>(this);
}

AudioSystem::~AudioSystem() {
    if (world_.services().find<AudioSystem>() == this) world_.services().set<AudioSystem>(nullptr);
}

void AudioSystem::setListenerVolume(float volume) {
    volume_ = volume >= 0 ? (volume > 1 ? 1.0f : volume) : 0.0f;
    backend_->setListener(volume_, paused_);
}

void AudioSystem::setListenerPaused(bool paused) {
    if (paused == paused_) return;
    double now = world_.time().unscaledTotal();
    if (paused)
        pausedSince_ = now;
    else
        pausedTotal_ += now - pausedSince_;
    paused_ = paused;
    backend_->setListener(volume_, paused_);
}

double AudioSystem::playbackTime() const {
    double now = world_.time().unscaledTotal();
    return now - pausedTotal_ - (paused_ ? now - pausedSince_ : 0);
}

std::optional<double> AudioSystem::clipLength(std::string_view clip) {
    if (auto it = lengths_.find(clip); it != lengths_.end()) return it->second;
    std::optional<double> length;
    try {
        length = backend_->clipLength(clip);
    } catch (const ClipError& e) {
        world_.log().error(std::string("audio clip '") + std::string(clip) + "' cannot be played: " + e.what());
    }
    lengths_.emplace(std::string(clip), length);
    return length;
}

SilentBackend* AudioSystem::silentBackend() { return dynamic_cast<SilentBackend*>(backend_.get()); }

}  // namespace engine::audio
