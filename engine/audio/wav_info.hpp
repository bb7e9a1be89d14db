#pragma once
// What the audio code needs to know of a sound file before it can play it: its length.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine::audio {

// A clip that cannot be played; the message names the file and the fault.
struct ClipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t dataBytes = 0;
    std::uint64_t dataOffset = 0;  // where the samples start in the file
    double seconds = 0;
};

// Throws ClipError unless `clip` names a file directly inside the sounds folder: clip
// names come from scene files.
void checkClipName(std::string_view clip);

// Reads the header of a RIFF/WAVE file (PCM or float samples); throws ClipError.
WavInfo readWavInfo(const std::filesystem::path& file);

// The samples of a 16-bit PCM or 32-bit float file, the channels averaged, from -1 to 1;
// throws ClipError for any other kind of sample.
std::vector<float> readWavSamples(const std::filesystem::path& file);

// The loudest sample, 0 to 1; 1 when the samples are of a kind it does not read.
float wavPeak(const std::filesystem::path& file);

}  // namespace engine::audio
