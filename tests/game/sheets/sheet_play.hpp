#pragma once
// A generated script played by the shipped executable offscreen, and the screenshots it took
// read back in the order taken, for the sheet tests.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/bitmap.hpp"
#include "tests/game/offscreen_play.hpp"
#include "tests/game/sheets/contact_sheet.hpp"

namespace sheettest {

namespace fs = std::filesystem;

struct Shot {
    std::string file;
    int width = 0, height = 0;
    sheet::Bitmap picture;
};

struct Played {
    offscreentest::OffscreenPlay play;
    std::vector<Shot> shots;
    std::vector<nlohmann::json> layouts;  // the layout-check events, in order
};

// The script is written next to the run's pictures, so a failed run keeps it too.
inline Played playScript(const std::string& prefix, const std::string& script, int width, int height) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-script-XXXXXX")).string();
    Played out;
    if (!mkdtemp(pattern.data())) {
        out.play.failures = "no temporary directory";
        return out;
    }
    const fs::path file = fs::path(pattern) / "sheet.script";
    std::ofstream(file) << script;
    out.play = offscreentest::playOffscreen(prefix, SS_GAME_EXE, SS_CONTENT_DIR, file.c_str(), width, height);
    fs::copy_file(file, out.play.dir / "sheet.script", fs::copy_options::overwrite_existing);
    fs::remove_all(pattern);
    for (const nlohmann::json& e : out.play.events) {
        if (e.at("type") == "layout") out.layouts.push_back(e);
        if (e.at("type") != "screenshot") continue;
        Shot s;
        s.file = e.at("file");
        s.width = e.at("width");
        s.height = e.at("height");
        try {
            s.picture = engine::render::readPng(out.play.dir / s.file);
        } catch (const std::exception& err) {
            out.play.failures += std::string(err.what()) + "\n";
        }
        out.shots.push_back(std::move(s));
    }
    return out;
}

// Share of pixels (0..1) whose colour differs by more than `by` (0..255) in any channel.
inline double differing(const sheet::Bitmap& a, const sheet::Bitmap& b, int by = 24) {
    if (a.width != b.width || a.height != b.height || a.empty()) return 1;
    std::size_t n = 0;
    for (std::size_t k = 0; k + 3 < a.rgba.size(); k += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[k + c]) - int(b.rgba[k + c])) > by) {
                ++n;
                break;
            }
    return double(n) / (double(a.rgba.size()) / 4);
}

// The largest share of the picture that one colour (quantised to 16 levels a channel) fills.
inline double largestColourShare(const sheet::Bitmap& p) {
    std::vector<std::size_t> counts(16 * 16 * 16, 0);
    for (std::size_t k = 0; k + 3 < p.rgba.size(); k += 4)
        ++counts[(p.rgba[k] >> 4) * 256 + (p.rgba[k + 1] >> 4) * 16 + (p.rgba[k + 2] >> 4)];
    return p.empty() ? 1 : double(*std::max_element(counts.begin(), counts.end())) / (double(p.rgba.size()) / 4);
}

}  // namespace sheettest
