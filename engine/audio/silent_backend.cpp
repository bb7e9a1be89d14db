/*
 * Answers questions about clips without playing them: a length given through defineClip wins,
 * otherwise the name is checked and the WAV file is read.
 */
#include "engine/audio/silent_backend.hpp"

#include "engine/audio/wav_info.hpp"

namespace engine::audio {

std::filesystem::path SilentBackend::fileOf(std::string_view clip) const {
    return soundsDir_ / (std::string(clip) + ".wav");
}

double SilentBackend::clipLength(std::string_view clip) {
    if (auto it = defined_.find(clip); it != defined_.end()) return it->second;
    checkClipName(clip);
    return readWavInfo(fileOf(clip)).seconds;
}

ClipInfo SilentBackend::clipInfo(std::string_view clip) {
    if (auto it = defined_.find(clip); it != defined_.end()) return {it->second, 1};
    checkClipName(clip);
    // readWavInfo runs first, so an unreadable file throws here before wavPeak could turn the
    // failure into 1.
    return {readWavInfo(fileOf(clip)).seconds, wavPeak(fileOf(clip))};
}

}  // namespace engine::audio
