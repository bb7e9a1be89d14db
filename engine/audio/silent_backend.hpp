#pragma once
// Plays nothing, but knows how long every clip lasts: from the header of
// content/sounds/<clip>.wav, or from a length given in code.

#include <filesystem>
#include <map>
#include <string>

#include "engine/audio/backend.hpp"

namespace engine::audio {

class SilentBackend final : public AudioBackend {
public:
    explicit SilentBackend(std::filesystem::path soundsDir) : soundsDir_(std::move(soundsDir)) {}

    // A clip with no file behind it (tests, clips the content has not delivered yet).
    void defineClip(std::string name, double seconds) { defined_[std::move(name)] = seconds; }
    std::filesystem::path fileOf(std::string_view clip) const;

    using AudioBackend::start;
    double clipLength(std::string_view clip) override;
    ClipInfo clipInfo(std::string_view clip) override;
    void start(VoiceId, std::string_view, bool, float, float, double, const Placement&) override {}
    void stop(VoiceId) override {}
    void setPitch(VoiceId, float) override {}
    void setListener(float, bool) override {}

private:
    std::filesystem::path soundsDir_;
    std::map<std::string, double, std::less<>> defined_;
};

}  // namespace engine::audio
