// The shipped sound files themselves, as tools/gen_sounds.py wrote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/wav_info.hpp"

namespace {

const std::filesystem::path kSounds = SS_SOUNDS_DIR;

std::vector<float> samples(const std::string& clip) { return engine::audio::readWavSamples(kSounds / (clip + ".wav")); }

TEST(ShippedClips, AllTogetherStayWithinSixMegabytes) {
    std::uintmax_t bytes = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSounds)) {
        bytes += entry.file_size();
        ++files;
    }
    EXPECT_GE(files, 30);
    EXPECT_LE(bytes, 6u * 1024 * 1024);
}

// A loop repeats without a click when it starts on zero and its last sample comes up to
// that zero no more steeply than the waveform moves anywhere near its ends.
TEST(ShippedClips, LoopsStartAndEndAtAZeroCrossing) {
    for (const char* clip : {"siren", "bomb_tick", "lift", "music", "music_calm", "music_alert"}) {
        auto s = samples(clip);
        ASSERT_GT(s.size(), 2000u) << clip;
        const float first = s.front(), last = s.back();
        EXPECT_LE(std::fabs(first), 0.01f) << clip;
        EXPECT_LE(last, 0.0f + 1e-4f) << clip << ": the wrap must come up through zero";
        EXPECT_GE(first, 0.0f) << clip;
        const std::size_t edge = 22050 / 100;  // 10 ms
        float steepest = 0;
        for (std::size_t i = 1; i < edge; ++i) steepest = std::max(steepest, std::fabs(s[i] - s[i - 1]));
        for (std::size_t i = s.size() - edge; i < s.size(); ++i)
            steepest = std::max(steepest, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(first - last, 1.5f * steepest + 1e-4f) << clip << ": a jump at the loop point";
    }
}

// The same check catches a loop cut anywhere: a clip whose end and start do not meet.
TEST(ShippedClips, TheLoopCheckTellsACutLoop) {
    auto s = samples("music_calm");
    std::vector<float> cut(s.begin() + 1000, s.end());
    const std::size_t edge = 22050 / 100;
    float steepest = 0;
    for (std::size_t i = 1; i < edge; ++i) steepest = std::max(steepest, std::fabs(cut[i] - cut[i - 1]));
    const bool clean = std::fabs(cut.front()) <= 0.01f && cut.back() <= 1e-4f && cut.front() >= 0;
    EXPECT_FALSE(clean && cut.front() - cut.back() <= 1.5f * steepest);
}

// Energy in bands a third of an octave wide from 50 Hz to 10 kHz, over the whole clip.
std::vector<double> bands(const std::vector<float>& s) {
    constexpr std::size_t kN = 1024;
    constexpr double kRate = 22050;
    std::vector<double> out(23, 0.0);
    std::vector<std::complex<double>> buf(kN);
    for (std::size_t at = 0; at + kN <= s.size() || at == 0; at += kN / 2) {
        for (std::size_t i = 0; i < kN; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kN);
            buf[i] = at + i < s.size() ? s[at + i] * w : 0.0;
        }
        // Iterative radix-2 transform.
        for (std::size_t i = 1, j = 0; i < kN; ++i) {
            std::size_t bit = kN >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(buf[i], buf[j]);
        }
        for (std::size_t len = 2; len <= kN; len <<= 1) {
            const std::complex<double> wl = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
            for (std::size_t i = 0; i < kN; i += len) {
                std::complex<double> w = 1;
                for (std::size_t k = 0; k < len / 2; ++k, w *= wl) {
                    auto u = buf[i + k], v = buf[i + k + len / 2] * w;
                    buf[i + k] = u + v;
                    buf[i + k + len / 2] = u - v;
                }
            }
        }
        for (std::size_t k = 1; k < kN / 2; ++k) {
            const double f = static_cast<double>(k) * kRate / kN;
            if (f < 50) continue;
            const auto band = static_cast<std::size_t>(3 * std::log2(f / 50));
            if (band < out.size()) out[band] += std::norm(buf[k]);
        }
        if (at + kN >= s.size()) break;
    }
    // In decibels, relative to the clip's own loudest band: loudness does not count.
    const double top = *std::max_element(out.begin(), out.end());
    for (double& b : out) b = 10 * std::log10(std::max(b / top, 1e-6));
    return out;
}

double spectralDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));  // mean dB apart per band
}

// Each gun class sounds like itself: every pair of shots lies apart by several dB a band
// on average, however loud each file is.
TEST(ShippedClips, EachGunsShotHasASpectrumOfItsOwn) {
    const char* guns[] = {"shot_pistol", "shot_suppressed", "shot_shotgun", "shot_smg",
                          "shot_rifle",  "shot_sniper",     "gunshot"};
    std::map<std::string, std::vector<double>> spectra;
    for (const char* g : guns) spectra[g] = bands(samples(g));
    for (const char* a : guns)
        for (const char* b : guns) {
            if (std::string(a) >= b) continue;
            EXPECT_GT(spectralDistance(spectra[a], spectra[b]), 3.0) << a << " and " << b << " sound alike";
        }
    // The measure itself: a clip is no distance from itself, and from a copy played louder.
    auto pistol = samples("shot_pistol");
    for (float& s : pistol) s *= 0.5f;
    EXPECT_LT(spectralDistance(bands(pistol), spectra["shot_pistol"]), 0.01);
}

}  // namespace
