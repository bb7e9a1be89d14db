/*
 * Plays voices through OpenAL: a clip becomes a buffer, loaded on first use and kept until the
 * destructor, and a voice borrows a source from a pool that is reused. open() creates device and
 * context and returns null if either fails, and openAudioOutput() then falls back to the silent
 * backend. start() sets a source up but leaves playing to apply(), which brings its state in line
 * with the global pause and the voice's own hold. A voice that got no source keeps its entry, and
 * later calls pass over it. The context is made current before sources, buffers or the listener
 * are touched.
 */
#include "engine/audio/openal_backend.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
// The browser's OpenAL has none of OpenAL Soft's extensions: no limiter, no HRTF switch.
#define SS_NO_OPENAL_SOFT_EXTENSIONS 1
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/audio/silent_backend.hpp"
#include "engine/audio/wav_info.hpp"
#include "engine/log.hpp"

namespace engine::audio {

namespace {

ALCdevice* deviceOf(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* contextOf(void* p) { return static_cast<ALCcontext*>(p); }

// OpenAL has one current context per process; a second backend (tests) must not play on ours.
void makeCurrent(void* context) {
    // The check spares a switch when the context is already current, as it is from call to call
    // while there is one backend.
    if (alcGetCurrentContext() != contextOf(context)) alcMakeContextCurrent(contextOf(context));
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::filesystem::path soundsDir) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
#ifdef SS_NO_OPENAL_SOFT_EXTENSIONS
    ALCcontext* context = alcCreateContext(device, nullptr);
#else
    // The limiter is the last guard against clipping, after the mix's own headroom.
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
#endif
    if (!context) {
        // No object owns the device yet, so it has to be closed by hand.
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(soundsDir), device, context));
}

OpenAlBackend::OpenAlBackend(std::filesystem::path soundsDir, void* device, void* context)
    : soundsDir_(std::move(soundsDir)), device_(device), context_(context) {
    makeCurrent(context_);
    // A frame's moves and gains reach the mixer together, and the game's thread does not
    // wait on the mixer once per change.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        deferUpdates_ = reinterpret_cast<void (*)()>(alGetProcAddress("alDeferUpdatesSOFT"));
        processUpdates_ = reinterpret_cast<void (*)()>(alGetProcAddress("alProcessUpdatesSOFT"));
        // Both or neither: deferring without a way to process would hold changes back for good.
        // Without the pair, beginUpdate() and endUpdate() just make the context current and
        // changes apply one by one.
        if (!deferUpdates_ || !processUpdates_) deferUpdates_ = processUpdates_ = nullptr;
    }
}

void OpenAlBackend::beginUpdate() {
    makeCurrent(context_);
    if (deferUpdates_) deferUpdates_();
}

void OpenAlBackend::endUpdate() {
    makeCurrent(context_);
    if (processUpdates_) processUpdates_();
}

OpenAlBackend::~OpenAlBackend() {
    makeCurrent(context_);
    // Sources still held by voices join the free ones, so a single loop deletes them all.
    for (auto& [id, voice] : voices_)
        if (voice.source) freeSources_.push_back(voice.source);
    for (ALuint source : freeSources_) {
        alSourceStop(source);
        // OpenAL will not delete a buffer that is attached to a source, so sources let go of
        // theirs before the buffers are deleted.
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    for (auto& [name, clip] : clips_) alDeleteBuffers(1, &clip.buffer);
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(contextOf(context_));
    alcCloseDevice(deviceOf(device_));
}

std::string OpenAlBackend::deviceName() const {
    // The full name: the plain specifier of a default-opened device is the library's own.
    const ALCchar* name = alcIsExtensionPresent(deviceOf(device_), "ALC_ENUMERATE_ALL_EXT")
                              ? alcGetString(deviceOf(device_), ALC_ALL_DEVICES_SPECIFIER)
                              : alcGetString(deviceOf(device_), ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

const OpenAlBackend::Clip& OpenAlBackend::load(std::string_view clip) {
    // Only successes are kept: a clip that fails is read again on the next call, so remembering
    // failures is left to the caller, as AudioSystem::clipLength does.
    if (auto it = clips_.find(clip); it != clips_.end()) return it->second;
    checkClipName(clip);
    std::filesystem::path file = soundsDir_ / (std::string(clip) + ".wav");
    WavInfo info = readWavInfo(file);
    if (info.bitsPerSample != 16 || (info.channels != 1 && info.channels != 2))
        throw ClipError(file.string() + ": only 16-bit mono or stereo samples are played");
    // Whole frames only: OpenAL refuses a buffer that ends mid-frame.
    std::uint32_t frameBytes = static_cast<std::uint32_t>(2 * info.channels);
    // With 4-byte stereo frames, 1003 bytes of data become 1000.
    std::vector<char> data(info.dataBytes - info.dataBytes % frameBytes);
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(info.dataOffset));
    // Also catches a file that did not open, since reading from a failed stream fails too.
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
        throw ClipError(file.string() + ": samples cut short");

    makeCurrent(context_);
    // Clears an error left by an earlier call, so the check below speaks for alGenBuffers alone.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) throw ClipError(file.string() + ": no buffer for it");
    // OpenAL copies the samples, so data may go when this function returns.
    alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data.data(),
                 static_cast<ALsizei>(data.size()), info.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        // The buffer is not in clips_ yet, so the destructor would not find it.
        alDeleteBuffers(1, &buffer);
        throw ClipError(file.string() + ": OpenAL refused its samples");
    }
    float peak = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        // Samples are little-endian, low byte first: bytes 00 C0 make C000, which is -16384 as a
        // signed value and a peak of 0.5.
        auto s = static_cast<std::int16_t>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1])
                                                                                     << 8);
        peak = std::max(peak, std::fabs(static_cast<float>(s) / 32768.0f));
    }
    return clips_.emplace(std::string(clip), Clip{buffer, info.seconds, std::min(peak, 1.0f)}).first->second;
}

double OpenAlBackend::clipLength(std::string_view clip) { return load(clip).seconds; }

ClipInfo OpenAlBackend::clipInfo(std::string_view clip) {
    const Clip& c = load(clip);
    return {c.seconds, c.peak};
}

namespace {
// The world's +z is ahead and +x to the right; OpenAL's ahead is -z with +x to the right.
void toAl(Vec3 v, ALfloat out[3]) {
    // Positions and directions go through the same flip, so distances and left and right stay as
    // they are in the world: (1, 0, 5) becomes (1, 0, -5).
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}
}  // namespace

void OpenAlBackend::placeSource(unsigned s, const Placement& where) const {
    if (!where.spatial) {
        // At the listener, whatever the listener's orientation.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        // Relative to the listener, the origin is the listener itself, and a rolloff of 0 switches
        // off fading with distance.
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        return;
    }
    ALfloat p[3];
    toAl(where.position, p);
    // Sources are reused, so this has to undo what a voice at the listener may have left set;
    // rolloff is written again below for the same reason.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcefv(s, AL_POSITION, p);
    // These limits match those in AudioSystem::weight(), which predicts this loudness by OpenAL's
    // default clamped inverse-distance model. Change one and the headroom sum no longer fits what
    // is heard.
    alSourcef(s, AL_REFERENCE_DISTANCE, std::max(where.refDistance, 0.01f));
    alSourcef(s, AL_MAX_DISTANCE, std::max(where.refDistance, where.maxDistance));
    alSourcef(s, AL_ROLLOFF_FACTOR, where.rolloff);
}

// Tries the pool, then a new source, then finished voices; returns 0 when none of them yields one.
unsigned OpenAlBackend::takeSource() {
    auto fromFree = [this]() -> ALuint {
        if (freeSources_.empty()) return 0;
        ALuint s = freeSources_.back();
        freeSources_.pop_back();
        return s;
    };
    if (ALuint s = fromFree()) return s;
    // Drops any older error, which would otherwise look like a failure to make a source.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) return source;
    // Out of sources: take back those whose one-shot clips have finished.
    for (auto& [id, voice] : voices_) {
        if (!voice.source) continue;
        ALint state = 0;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        // Paused and looping sources never read as stopped, so they are not taken from their
        // voices.
        if (state == AL_STOPPED) {
            releaseSource(voice.source);
            // The voice keeps its entry without a source; otherwise a later stop() would release a
            // source that by then belongs to another voice.
            voice.source = 0;
        }
    }
    return fromFree();
}

void OpenAlBackend::releaseSource(unsigned source) {
    // Rewound to its initial state: apply() never restarts a stopped source.
    alSourceRewind(source);
    // Comes after the rewind because OpenAL refuses to change the buffer of a playing or paused
    // source.
    alSourcei(source, AL_BUFFER, 0);
    freeSources_.push_back(source);
}

void OpenAlBackend::apply(const Voice& voice) const {
    if (!voice.source) return;
    ALint state = 0;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    // Two separate reasons to stand still: ending the global pause must not start a voice held at
    // pitch 0, and giving it a pitch must not start it during a pause.
    bool run = !paused_ && !voice.held;
    // A stopped source has finished its clip: playing it again would restart it.
    if (run && (state == AL_INITIAL || state == AL_PAUSED))
        alSourcePlay(voice.source);
    else if (!run && state == AL_PLAYING)
        alSourcePause(voice.source);
}

void OpenAlBackend::start(VoiceId id, std::string_view clip, bool loop, float pitch, float volume, double offsetSeconds,
                          const Placement& where) {
    // Starting an id that is in use would overwrite its entry below and lose the source it holds.
    stop(id);
    const Clip* c = nullptr;
    try {
        c = &load(clip);
    } catch (const ClipError&) {
        // The audio system has already reported the clip when it asked for its length.
        return;
    }
    makeCurrent(context_);
    Voice voice;
    voice.source = takeSource();
    if (voice.source) {
        ALuint s = voice.source;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(c->buffer));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        placeSource(s, where);
        float speed = std::fabs(pitch);
        // OpenAL asks for a pitch above 0, so a speed of 0 is done by keeping the source from
        // playing, with a harmless pitch of 1. The negated test catches NaN too.
        voice.held = !(speed > 0);
        alSourcef(s, AL_PITCH, voice.held ? 1.0f : speed);
        alSourcef(s, AL_GAIN, volume > 0 ? (volume < 1 ? volume : 1.0f) : 0.0f);
        // 7.5 s into a 3 s loop becomes 1.5.
        double offset = loop && c->seconds > 0 ? std::fmod(offsetSeconds, c->seconds) : offsetSeconds;
        // OpenAL rejects an offset past the end. The source is not playing yet, so the value is
        // kept and used when apply() plays it.
        if (offset > 0 && offset < c->seconds) alSourcef(s, AL_SEC_OFFSET, static_cast<float>(offset));
    }
    // Stored even without a source. During a global pause apply() leaves a new source in its
    // initial state, and the end of the pause starts it.
    apply(voices_[id] = voice);
}

void OpenAlBackend::stop(VoiceId id) {
    auto it = voices_.find(id);
    // Unknown ids are ignored, which start() counts on when it calls this for a new voice.
    if (it == voices_.end()) return;
    makeCurrent(context_);
    if (it->second.source) releaseSource(it->second.source);
    voices_.erase(it);
}

void OpenAlBackend::setPitch(VoiceId id, float pitch) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.source) return;
    makeCurrent(context_);
    float speed = std::fabs(pitch);
    it->second.held = !(speed > 0);
    // For pitch 0 the old value stays and apply() pauses the source; a later pitch above 0 resumes
    // it from the same spot.
    if (!it->second.held) alSourcef(it->second.source, AL_PITCH, speed);
    apply(it->second);
}

void OpenAlBackend::setGain(VoiceId id, float gain) {
    auto it = voices_.find(id);
    // AudioSystem::mix() can send a gain just before start() for the same id; start() then brings
    // the gain itself.
    if (it == voices_.end() || !it->second.source) return;
    makeCurrent(context_);
    alSourcef(it->second.source, AL_GAIN, gain > 0 ? (gain < 1 ? gain : 1.0f) : 0.0f);
}

void OpenAlBackend::place(VoiceId id, const Placement& where) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.source) return;
    makeCurrent(context_);
    placeSource(it->second.source, where);
}

void OpenAlBackend::setListenerPose(Vec3 position, Vec3 forward, Vec3 up) {
    makeCurrent(context_);
    // AL_ORIENTATION takes six numbers, the forward vector and then the up vector.
    ALfloat p[3], o[6];
    toAl(position, p);
    toAl(forward, o);
    toAl(up, o + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, o);
}

void OpenAlBackend::setHrtf([[maybe_unused]] Hrtf mode) {
#ifdef SS_NO_OPENAL_SOFT_EXTENSIONS
    return;
#else
    auto* device = deviceOf(device_);
    if (!alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) return;
    // An extension function, so it is looked up at run time and may be absent; then the device
    // keeps its current setting.
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(device, "alcResetDeviceSOFT"));
    if (!reset) return;
    // The reset takes a whole new attribute list, so the limiter asked for in open() is named
    // again.
    const ALCint attributes[] = {ALC_HRTF_SOFT,
                                 mode == Hrtf::On    ? ALC_TRUE
                                 : mode == Hrtf::Off ? ALC_FALSE
                                                     : ALC_DONT_CARE_SOFT,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    reset(device, attributes);
#endif
}

std::string OpenAlBackend::hrtfStatus() const {
#ifdef SS_NO_OPENAL_SOFT_EXTENSIONS
    return "off";
#else
    auto* device = deviceOf(device_);
    if (!alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) return "off";
    // Asks what the device settled on, which need not be what setHrtf() requested. Stays 0, and so
    // "off", if the query writes nothing.
    ALCint on = 0;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &on);
    if (!on) return "off";
    const ALCchar* name = alcGetString(device, ALC_HRTF_SPECIFIER_SOFT);
    return std::string("on: ") + (name ? name : "");
#endif
}

void OpenAlBackend::setListener(float volume, bool paused) {
    makeCurrent(context_);
    // Set before the early return, because a change of volume alone arrives with paused unchanged.
    // It scales every source, on top of the source's own gain.
    alListenerf(AL_GAIN, volume > 0 ? volume : 0.0f);
    if (paused == paused_) return;
    paused_ = paused;
    // The sources are paused one by one, each keeping its place in its clip; finished ones are not
    // started again.
    for (auto& [id, voice] : voices_) apply(voice);
}

bool OpenAlBackend::sounding(VoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.source) return false;
    makeCurrent(context_);
    ALint state = 0;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    // Initial and paused count as sounding, so voices are not dropped as finished during a pause.
    // A voice without a source was answered false above, and the audio system then lets it go.
    return state != AL_STOPPED;
}

double OpenAlBackend::offsetOf(VoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.source) return 0;
    makeCurrent(context_);
    ALfloat seconds = 0;
    // The device's own position, which can differ a little from the one the audio system works out
    // by its clock.
    alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

std::unique_ptr<AudioBackend> openAudioOutput(const std::filesystem::path& soundsDir, Log& log) {
    // open() takes its path by value and gets a copy, so soundsDir is still whole for the silent
    // backend.
    if (auto backend = OpenAlBackend::open(soundsDir)) return backend;
    log.info("audio: no output device, running silent");
    return std::make_unique<SilentBackend>(soundsDir);
}

}  // namespace engine::audio
