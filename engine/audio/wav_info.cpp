/*
 * Finds the length, format and loudness of WAV files. readWavInfo walks the chunks until it
 * reaches the samples; readWavSamples takes the offset and size from it, opens the file again and
 * decodes the samples to mono floats, which wavPeak scans. Faults are thrown as ClipError, and
 * wavPeak alone catches them. checkClipName stands apart: callers run it before they build a path
 * from a name.
 */
#include "engine/audio/wav_info.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace engine::audio {

namespace {

// Puts the bytes together by hand, so the result does not depend on the host's byte order. Each
// byte is widened first, since a top byte of 128 or more shifted by 24 would not fit an int.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void checkClipName(std::string_view clip) {
    std::filesystem::path name(clip);
    // The dot names have no parent path and need their own test; "ui/click" has one and is refused
    // for it.
    if (clip.empty() || name.is_absolute() || name.has_parent_path() || clip == "." || clip == "..")
        throw ClipError("'" + std::string(clip) + "' is not a clip name");
}

WavInfo readWavInfo(const std::filesystem::path& file) {
    // Always throws; the WavInfo return type only lets the calls below stand in a return
    // statement.
    auto fail = [&](const std::string& why) -> WavInfo { throw ClipError(file.string() + ": " + why); };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");

    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
        std::string(riff.begin(), riff.begin() + 4) != "RIFF" || std::string(riff.begin() + 8, riff.end()) != "WAVE")
        return fail("not a RIFF/WAVE file");

    WavInfo info;
    std::uint32_t byteRate = 0;
    bool haveFormat = false;
    for (;;) {
        std::array<unsigned char, 8> head{};
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
            return fail(haveFormat ? "no data chunk" : "no fmt chunk");
        std::string id(head.begin(), head.begin() + 4);
        std::uint32_t size = le32(head.data() + 4);
        if (id == "fmt ") {
            if (size < 16) return fail("fmt chunk too short");
            std::array<unsigned char, 16> fmt{};
            if (!in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) return fail("fmt chunk cut short");
            std::uint16_t format = le16(fmt.data());
            // 1 PCM, 3 float, 0xFFFE extensible (its sub-format follows; the rates above still hold).
            if (format != 1 && format != 3 && format != 0xFFFE)
                return fail("sample format " + std::to_string(format) + " is not PCM or float");
            info.channels = le16(fmt.data() + 2);
            info.sampleRate = static_cast<int>(le32(fmt.data() + 4));
            byteRate = le32(fmt.data() + 8);
            info.bitsPerSample = le16(fmt.data() + 14);
            if (info.channels == 0 || info.sampleRate == 0 || byteRate == 0) return fail("fmt chunk gives no rate");
            haveFormat = true;
            // Skips what the fmt chunk holds beyond the 16 bytes read, plus the pad byte of an odd
            // size: a size of 18 skips 2, and 17 skips 1 + 1.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            if (!haveFormat) return fail("data chunk before the fmt chunk");
            // A file cut short (or written by a stream that never went back to fix the size)
            // plays what it holds.
            auto here = in.tellg();
            in.seekg(0, std::ios::end);
            auto remaining = static_cast<std::uint64_t>(in.tellg() - here);
            if (size > remaining) size = static_cast<std::uint32_t>(remaining);
            info.dataBytes = size;
            info.dataOffset = static_cast<std::uint64_t>(here);
            // Uses the clamped size: 352800 bytes at 176400 bytes per second last 2 seconds.
            info.seconds = static_cast<double>(size) / byteRate;
            return info;
        } else {
            // Chunks are padded to an even size.
            in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        }
        if (!in) return fail(haveFormat ? "no data chunk" : "no fmt chunk");
    }
}

std::vector<float> readWavSamples(const std::filesystem::path& file) {
    WavInfo info = readWavInfo(file);
    const int bytes = info.bitsPerSample / 8;
    if (info.bitsPerSample != 16 && info.bitsPerSample != 32)
        throw ClipError(file.string() + ": only 16-bit or float samples are read");
    const std::size_t frameBytes = static_cast<std::size_t>(bytes) * static_cast<std::size_t>(info.channels);
    // Drops a trailing partial frame: 16-bit stereo has frames of 4 bytes, so 1003 bytes become
    // 1000. frameBytes cannot be 0, as readWavInfo refuses zero channels and the sample size was
    // tested above.
    std::vector<char> raw(info.dataBytes - info.dataBytes % frameBytes);
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(info.dataOffset));
    if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size())))
        throw ClipError(file.string() + ": samples cut short");
    std::vector<float> out(raw.size() / frameBytes);
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    for (std::size_t f = 0; f < out.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c, p += bytes) {
            if (bytes == 2) {
                // The signed cast turns 0x8000 into -32768, so these samples run from -1 to just
                // under 1.
                sum += static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
            } else {
                std::uint32_t bits = le32(p);
                float v = 0;
                std::memcpy(&v, &bits, sizeof v);
                // A single NaN or infinity would otherwise spoil the whole frame's average.
                sum += std::isfinite(v) ? v : 0.0f;
            }
        }
        out[f] = sum / static_cast<float>(info.channels);
    }
    return out;
}

// Measures the average of the channels, so a stereo frame of 0.8 and 0.2 counts as 0.5. A file
// with no samples gives 0.
float wavPeak(const std::filesystem::path& file) {
    try {
        float peak = 0;
        for (float s : readWavSamples(file)) peak = std::max(peak, std::fabs(s));
        return std::min(peak, 1.0f);
    } catch (const ClipError&) {
        return 1;
    }
}

}  // namespace engine::audio
