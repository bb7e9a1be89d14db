/*
 * Keeps a world's voices in one list and decides, from a clock that can pause, which of them hold
 * a place on the device, at what gain and where. play() appends a voice, and makeRoomFor() starts
 * it on the device or leaves it silent. update() drops ended voices, moves music layers towards
 * their gains, brings silent loops back and finishes in mix(), which sets the duck they share. How
 * far a voice has played comes from the clock, so a silent one moves on too. Ids grow and voices
 * are appended, so voices_ stays sorted by id, as find() needs.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "engine/describe.hpp"

namespace engine::audio {

namespace {

// How fast the duck lets go, and how long a lower music layer takes to fade.
constexpr float kDuckRelease = 4;   // gain per second
constexpr float kLayerFade = 1.5f;  // seconds
// Unscaled seconds between searches while there is no active camera; a search can walk the whole
// scene, so it does not run every frame.
constexpr double kCameraSearchEvery = 0.25;

// NaN fails the first comparison and comes out as 0, so a bad volume mutes instead of spreading
// through the mix.
float clamp01(float v) { return v >= 0 ? (v > 1 ? 1.0f : v) : 0.0f; }

nlohmann::json vecJson(Vec3 v) {
    return nlohmann::json::array({detail::floatJson(v.x), detail::floatJson(v.y), detail::floatJson(v.z)});
}

// Depth first, a parent before its children. An inactive object ends the search of its whole
// subtree.
SceneObject* taggedIn(SceneObject& o, std::string_view tag) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.tag() == tag) return &o;
    for (SceneObject* c : o.children())
        if (SceneObject* found = taggedIn(*c, tag)) return found;
    return nullptr;
}

}  // namespace

void registerKinds(TypeRegistry& types) { types.of<AudioSource>(); }

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(world), backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<SilentBackend>(world_.config().contentDir / "sounds");
    registerKinds(world_.types());
    backend_->setListener(volume_, paused_);
    world_.services().set<AudioSystem>(this);
    world_.addSystem(this);
}

AudioSystem::~AudioSystem() {
    world_.removeSystem(this);
    // Another system may have taken over the service since; its entry must stay.
    if (world_.services().find<AudioSystem>() == this) world_.services().set<AudioSystem>(nullptr);
}

void AudioSystem::setListenerVolume(float volume) {
    volume_ = clamp01(volume);
    backend_->setListener(volume_, paused_);
}

void AudioSystem::setListenerPaused(bool paused) {
    // A repeated pause must not move pausedSince_: paused at 10 s, again at 12 s and resumed at 15
    // s has to take off 5 s, not 3.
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
    // While paused, now cancels out and the result stands still: with 3 s of earlier pauses and a
    // pause begun at 15 s, it stays at 12 however far now runs.
    return now - pausedTotal_ - (paused_ ? now - pausedSince_ : 0);
}

std::optional<double> AudioSystem::clipLength(std::string_view clip) {
    auto it = clips_.find(clip);
    if (it == clips_.end()) {
        std::optional<ClipInfo> info;
        try {
            info = backend_->clipInfo(clip);
        } catch (const ClipError& e) {
            world_.log().error(std::string("audio clip '") + std::string(clip) + "' cannot be played: " + e.what());
        }
        // A failure is stored as well, as an empty optional, so a clip that cannot be played is
        // tried and logged once.
        it = clips_.emplace(std::string(clip), info).first;
    }
    if (!it->second) return std::nullopt;
    return it->second->seconds;
}

SilentBackend* AudioSystem::silentBackend() { return dynamic_cast<SilentBackend*>(backend_.get()); }

// --- Voices ------------------------------------------------------------------------

AudioSystem::Voice* AudioSystem::find(VoiceId id) {
    // Binary search, valid because voices_ is in id order. Id 0 is never handed out, so it finds
    // nothing.
    auto it = std::lower_bound(voices_.begin(), voices_.end(), id, [](const Voice& v, VoiceId i) { return v.id < i; });
    return it != voices_.end() && it->id == id ? &*it : nullptr;
}

const AudioSystem::Voice* AudioSystem::find(VoiceId id) const { return const_cast<AudioSystem*>(this)->find(id); }

// Not wrapped for loops: offset 1.5, started 2 s ago at speed 2, gives 5.5 even for a clip of 2 s.
// Callers that need the place within one pass take the remainder.
double AudioSystem::played(const Voice& v) const { return v.offset + (playbackTime() - v.startedAt) * v.speed; }

bool AudioSystem::alive(const Voice& v) const {
    // A loop never ends by the clock, nor does a one-shot at speed 0, which gets no further.
    if (!(v.request.loop || played(v) < v.length)) return false;
    // A real device may have finished (or lost) the clip before the clock says so.
    return !v.audible || backend_->sounding(v.id);
}

// The volume is clamped here, on use; the request keeps the value it was given.
float AudioSystem::gainOf(const Voice& v) const { return clamp01(v.request.volume) * v.fade * v.layerGain; }

float AudioSystem::weight(const Voice& v) const {
    float w = gainOf(v) * v.peak;
    if (!v.request.spatial) return w;
    // The inverse-distance law the device applies, clamped as it clamps it.
    const float ref = std::max(v.request.refDistance, 0.01f);
    // Needs the current listenerPos_, so update() runs followCamera() before anything is weighed.
    const float d = std::clamp(distance(v.position, listenerPos_), ref, std::max(ref, v.request.maxDistance));
    // Comes to ref / d: with ref 2, a voice 8 m away counts for a quarter, and one within 2 m
    // counts in full.
    return w * ref / (ref + (d - ref));
}

Placement AudioSystem::placement(const Voice& v) const {
    Placement p;
    p.spatial = v.request.spatial;
    p.position = v.position;
    p.refDistance = v.request.refDistance;
    p.maxDistance = v.request.maxDistance;
    return p;
}

void AudioSystem::startOnDevice(Voice& v) {
    // Set before mix(0), which sums audible voices only. That mix can send a gain for this id
    // before start() has made it known, so a backend has to put up with unknown ids in setGain.
    v.audible = true;
    // The duck is worked out with the new voice in before it makes a sound.
    mix(0);
    // sentGain and sentPosition hold what the device was last told; mix() and update() compare
    // against them and send only real changes.
    v.sentGain = gainOf(v) * duck_;
    v.sentPosition = v.position;
    // Starts where the clock says the voice is: a 3 s loop that has played 7 s comes in at 1 s, as
    // if it had sounded all along.
    double at = played(v);
    if (v.request.loop && v.length > 0) at = std::fmod(at, v.length);
    float pitch = v.speed > 0 ? v.request.pitch : 0.0f;
    backend_->start(v.id, v.request.clip, v.request.loop, pitch, v.sentGain, at, placement(v));
}

// Takes the voice off the device but leaves it in voices_, where the clock carries it on. update()
// may bring a loop back; a one-shot stays silent to its end.
void AudioSystem::silence(Voice& v) {
    if (!v.audible) return;
    v.audible = false;
    backend_->stop(v.id);
}

void AudioSystem::makeRoomFor(Voice& v) {
    // The newest voices of one clip are the ones heard: a burst of shots does not stack.
    int same = 0;
    Voice* oldest = nullptr;
    int audible = 0;
    for (Voice& o : voices_) {
        if (&o == &v || !o.audible) continue;
        ++audible;
        if (o.request.clip == v.request.clip) {
            ++same;
            // voices_ is in start order, so the first match is the oldest.
            if (!oldest) oldest = &o;
        }
    }
    if (same >= kMaxSameClip && oldest) {
        silence(*oldest);
        --audible;
    }
    if (audible < kMaxVoices) {
        startOnDevice(v);
        return;
    }
    // The device is full: the quietest effect gives way, if it is quieter than this one.
    Voice* quietest = nullptr;
    for (Voice& o : voices_)
        if (&o != &v && o.audible && o.request.bus == Bus::Effects && (!quietest || weight(o) < weight(*quietest)))
            quietest = &o;
    // On a tie the newer voice wins. Music is never pushed out here. If nothing gives way, the new
    // voice stays in the list unheard.
    if (quietest && weight(*quietest) <= weight(v)) {
        silence(*quietest);
        startOnDevice(v);
    }
}

VoiceId AudioSystem::play(const VoiceRequest& request) {
    if (!clipLength(request.clip)) return 0;
    // clipLength() has just stored this clip with a value, so both dereferences hold.
    const ClipInfo& info = *clips_.find(request.clip)->second;
    Voice v;
    v.id = nextVoice_++;
    v.request = request;
    if (request.bus == Bus::Music) v.request.spatial = false;
    v.length = info.seconds;
    v.peak = info.peak;
    v.startedAt = playbackTime();
    v.speed = std::fabs(request.pitch);
    // Gain and target start equal, so no fade runs until fade() sets one.
    v.fade = v.fadeTarget = clamp01(request.fade);
    // Remembered apart from the reference, which reads null once the object is gone; update() must
    // still tell such a voice from one that never had an object.
    v.follows = request.follow.get() != nullptr;
    if (SceneObject* o = request.follow.get())
        v.position = where(request, *o);
    else
        v.position = request.position;
    // Music below the layer now heard starts silent and waits its turn.
    if (v.request.bus == Bus::Music)
        for (const Voice& o : voices_)
            if (o.request.bus == Bus::Music && o.request.musicLayer > v.request.musicLayer && alive(o)) v.layerGain = 0;
    voices_.push_back(std::move(v));
    // Taken after push_back, which may move the vector. The voice has to be in voices_ by now, or
    // the mix run as it starts would not count it.
    Voice& added = voices_.back();
    makeRoomFor(added);
    return added.id;
}

VoiceId AudioSystem::playAt(std::string_view clip, Vec3 position, float volume, float pitch) {
    VoiceRequest r;
    r.clip = std::string(clip);
    r.position = position;
    r.volume = volume;
    r.pitch = pitch;
    return play(r);
}

VoiceId AudioSystem::playOn(SceneObject& object, std::string_view clip, float volume, float pitch, Vec3 offset) {
    VoiceRequest r;
    r.clip = std::string(clip);
    r.follow = Ref<SceneObject>(&object);
    r.offset = offset;
    r.volume = volume;
    r.pitch = pitch;
    return play(r);
}

VoiceId AudioSystem::playFlat(std::string_view clip, float volume) {
    VoiceRequest r;
    r.clip = std::string(clip);
    r.spatial = false;
    r.volume = volume;
    return play(r);
}

void AudioSystem::stop(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    // The device lets go first: once the entry is erased, nothing here would know to stop that id.
    // Erasing keeps the rest in id order.
    silence(*v);
    voices_.erase(voices_.begin() + (v - voices_.data()));
}

bool AudioSystem::playing(VoiceId id) const {
    const Voice* v = find(id);
    return v && alive(*v);
}

double AudioSystem::offset(VoiceId id) const {
    const Voice* v = find(id);
    if (!v || !alive(*v)) return 0;
    double p = played(*v);
    return v->request.loop && v->length > 0 ? std::fmod(p, v->length) : p;
}

void AudioSystem::setPitch(VoiceId id, float pitch) {
    Voice* v = find(id);
    if (!v) return;
    // Banks the progress made at the old speed before the speed changes. A voice 2 s in that goes
    // to pitch 2 carries on from 2; without this, its past would be counted at the new speed and
    // it would jump to 4.
    v->offset = played(*v);
    v->startedAt = playbackTime();
    v->speed = std::fabs(pitch);
    v->request.pitch = pitch;
    if (v->audible) backend_->setPitch(id, pitch);
}

void AudioSystem::setVolume(VoiceId id, float volume) {
    if (Voice* v = find(id)) {
        v->request.volume = volume;
        // Sends the new gain at once. With no time passing, fades stand still and the duck can
        // drop but not rise.
        mix(0);
    }
}

void AudioSystem::fade(VoiceId id, float target, float seconds) {
    Voice* v = find(id);
    if (!v) return;
    v->fadeTarget = clamp01(target);
    if (seconds > 0) {
        // Gain per second, applied by mix(): from 1 to 0.25 over 3 s is 0.25 a second. A new call
        // replaces a fade under way and starts from the gain reached so far.
        v->fadeRate = std::fabs(v->fadeTarget - v->fade) / seconds;
    } else {
        v->fade = v->fadeTarget;
        mix(0);
    }
}

float AudioSystem::fadeOf(VoiceId id) const {
    const Voice* v = find(id);
    return v ? v->fade : 0.0f;
}

std::size_t AudioSystem::voiceCount() const {
    // Ended voices stay in the list until the next update(), so they are filtered out here.
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return alive(v); }));
}

std::size_t AudioSystem::audibleCount() const {
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.audible; }));
}

void AudioSystem::setHrtf(Hrtf mode) {
    if (mode == hrtf_) return;  // the device is reset only for a change
    hrtf_ = mode;
    backend_->setHrtf(mode);
}

// --- The mix -----------------------------------------------------------------------

void AudioSystem::followCamera() {
    SceneObject* cam = camera_.get();
    const double now = world_.time().unscaledTotal();
    // A negative cameraLookedAt_ means no search has been made, so the first one runs at once. An
    // active camera is kept without looking for a better match.
    if ((!cam || !cam->activeInHierarchy()) && (cameraLookedAt_ < 0 || now - cameraLookedAt_ >= kCameraSearchEvery)) {
        cameraLookedAt_ = now;
        cam = nullptr;
        for (SceneObject* r : world_.roots())
            if ((cam = taggedIn(*r, "MainCamera"))) break;
        if (!cam)
            if (Component* c = world_.findFirstOfKind("Camera")) cam = &c->object();
        camera_ = Ref<SceneObject>(cam);
    }
    // With no active camera the listener stays at its last pose. The fallback by kind can find an
    // inactive one, hence the second check.
    if (!cam || !cam->activeInHierarchy()) return;
    const Vec3 pos = cam->position(), fwd = cam->forward(), up = cam->up();
    if (poseSent_ && pos == listenerPos_ && fwd == listenerForward_ && up == listenerUp_) return;
    listenerPos_ = pos;
    listenerForward_ = fwd;
    listenerUp_ = up;
    poseSent_ = true;
    backend_->setListenerPose(pos, fwd, up);
}

void AudioSystem::mix(double dt) {
    float sum = 0;
    for (Voice& v : voices_) {
        if (dt > 0) {
            if (v.fade != v.fadeTarget) {
                float stepBy = v.fadeRate * static_cast<float>(dt);
                v.fade = v.fade < v.fadeTarget ? std::min(v.fadeTarget, v.fade + stepBy)
                                               : std::max(v.fadeTarget, v.fade - stepBy);
            }
        }
        // Weighed before the duck, so the duck does not feed back into its own target.
        if (v.audible) sum += weight(v);
    }
    // Three voices weighing 0.6 each sum to 1.8, so the target is 0.9 / 1.8 = 0.5.
    const float target = sum > kHeadroom ? kHeadroom / sum : 1.0f;
    // Down at once, so nothing clips; back up gently, so nothing pumps.
    duck_ = target < duck_ ? target : std::min(target, duck_ + kDuckRelease * static_cast<float>(dt));
    for (Voice& v : voices_) {
        if (!v.audible) continue;
        const float g = gainOf(v) * duck_;
        // Steps too small to hear are not sent. sentGain starts at -1, which no real gain comes
        // near.
        if (std::fabs(g - v.sentGain) > 1e-4f) {
            v.sentGain = g;
            backend_->setGain(v.id, g);
        }
    }
}

void AudioSystem::update() {
    const double now = playbackTime();
    // Playback time stands still during a pause, so dt is 0 then, and fades, layers and the duck's
    // release wait with it.
    const double dt = std::max(0.0, now - lastMix_);
    lastMix_ = now;
    backend_->beginUpdate();
    followCamera();

    // Voices that have played out leave; loops kept silent for want of room come back.
    int topLayer = -1;
    std::size_t audible = 0;
    for (auto it = voices_.begin(); it != voices_.end();) {
        // A loop that follows an object ends with it (gone or switched off); a one-shot
        // plays out where the object last was.
        SceneObject* followed = it->request.follow.get();
        const bool orphan = it->request.loop && it->follows && (!followed || !followed->activeInHierarchy());
        if (orphan || !alive(*it)) {
            // Hands the place on the device back before the entry goes; it does nothing for a
            // voice already silent.
            silence(*it);
            it = voices_.erase(it);
            continue;
        }
        if (it->request.bus == Bus::Music) topLayer = std::max(topLayer, it->request.musicLayer);
        if (it->audible) ++audible;
        ++it;
    }
    for (Voice& v : voices_) {
        if (v.request.bus == Bus::Music) {
            const float want = v.request.musicLayer >= topLayer ? 1.0f : 0.0f;
            const float by = static_cast<float>(dt) / kLayerFade;
            v.layerGain = v.layerGain < want ? std::min(want, v.layerGain + by) : std::max(want, v.layerGain - by);
        }
        // When the object is gone the last position stays, which is where a one-shot plays out.
        if (SceneObject* o = v.request.follow.get()) v.position = where(v.request, *o);
        if (!v.audible && v.request.loop && audible < static_cast<std::size_t>(kMaxVoices)) {
            int same = 0;
            for (const Voice& o : voices_) same += o.audible && o.request.clip == v.request.clip;
            if (same < kMaxSameClip) {
                // Runs a mix over voices_ but adds and removes nothing, so this loop stays valid.
                startOnDevice(v);
                ++audible;
            }
        }
        // Measured from the position last sent, not last frame's, so slow movement adds up: at 4
        // mm a frame, the third frame sends it.
        if (v.audible && v.request.spatial && distance(v.position, v.sentPosition) > 0.01f) {
            v.sentPosition = v.position;
            backend_->place(v.id, placement(v));
        }
    }
    // Last, so that the gains follow this frame's positions, layers and newly started loops.
    mix(dt);
    backend_->endUpdate();
}

nlohmann::json AudioSystem::describe() const {
    nlohmann::json sources = nlohmann::json::array();
    for (const Voice& v : voices_) {
        if (!alive(v)) continue;
        nlohmann::json s;
        s["clip"] = v.request.clip;
        s["bus"] = v.request.bus == Bus::Music ? "music" : "effects";
        SceneObject* o = v.request.follow.get();
        s["object"] = o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
        // Worked out afresh, as the object may have moved since the last update().
        Vec3 at = o ? where(v.request, *o) : v.position;
        if (v.request.spatial) {
            s["position"] = vecJson(at);
            s["distance"] = detail::floatJson(distance(at, listenerPos_));
        } else {
            s["position"] = nullptr;
        }
        s["loop"] = v.request.loop;
        s["audible"] = v.audible;
        s["gain"] = detail::floatJson(gainOf(v) * duck_);
        sources.push_back(std::move(s));
    }
    nlohmann::json out;
    out["listener"] = {{"position", vecJson(listenerPos_)}, {"forward", vecJson(listenerForward_)}};
    out["duck"] = detail::floatJson(duck_);
    out["hrtf"] = hrtf_ == Hrtf::Auto ? "auto" : hrtf_ == Hrtf::On ? "on" : "off";
    out["sources"] = std::move(sources);
    return out;
}

}  // namespace engine::audio
