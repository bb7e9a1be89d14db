#include "engine/audio/silent_backend.hpp"

#include "engine/audio/wav_info.hpp"

namespace engine::audio {

std::filesystem::path SilentBackend::fileOf(std::string_view clip) const {
    return soundsDir_ / (std::string(clip) + ".wav");
}

double SilentBackend::clipLength(std::string_view clip) {
    if (auto it = defined_.find(clip); it != defined_.end()) return it->second;
    // Clip names come from scene files: keep them inside the sounds folder.
    std::filesystem::path name(clip);
    if (clip.empty() || name.is_absolute() || name.has_parent_path() || clip == "." || clip == "..")
        throw ClipError("'" + std::string(clip) + "' is not a clip name");
    return readWavInfo(fileOf(clip)).seconds;
}

}  // namespace engine::audio
