#pragma once
// The shipped executable played in an offscreen window from an empty data directory, for
// the tests that read back what a player would see: its events, and its screenshots as
// pictures to look into.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace offscreentest {

namespace fs = std::filesystem;

struct Rgb {
    float r = 0, g = 0, b = 0;
    float max() const { return std::max({r, g, b}); }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::uint8_t* p =
            &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Pixels of the region (fractions of the picture) that pass the test.
    int count(float x0, float y0, float x1, float y1, const std::function<bool(Rgb)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) n += test(at(x, y));
        return n;
    }
};

// False when the file cannot be read as a picture.
inline bool readPicture(const fs::path& file, Picture& out) {
    int w = 0, h = 0, n = 0;
    std::uint8_t* data = stbi_load(file.string().c_str(), &w, &h, &n, 3);
    if (!data) return false;
    out.w = w;
    out.h = h;
    out.rgb.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    stbi_image_free(data);
    return true;
}

struct OffscreenPlay {
    fs::path dir;          // where the screenshots and the data directory are
    std::string noWindow;  // why no window could be opened here (the game's exit 3), or empty
    std::string failures;  // the game's own failure: a script error, a bad exit
    std::vector<nlohmann::json> events;
};

// Plays `script` at width x height in a fresh directory named after `prefix`; `extra` goes
// on the game's command line as it is (e.g. a start scene).
inline OffscreenPlay playOffscreen(const std::string& prefix, const char* exe, const char* content, const char* script,
                                   int width, int height, const std::string& extra = "") {
    OffscreenPlay play;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        play.failures = "no temporary directory";
        return play;
    }
    play.dir = pattern;
    std::ostringstream cmd;
    cmd << "cd '" << play.dir.string() << "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" << exe
        << "' --windowed --width " << width << " --height " << height << " --data-dir '" << (play.dir / "data").string()
        << "' --content '" << content << "' --script '" << script << "' --events '"
        << (play.dir / "events.jsonl").string() << "' " << extra << " 2>'" << (play.dir / "stderr").string() << "'";
    const int status = std::system(cmd.str().c_str());
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errs(play.dir / "stderr");
    const std::string errText((std::istreambuf_iterator<char>(errs)), std::istreambuf_iterator<char>());
    if (rc == 3) {  // the game's own word for "no window can be opened here"
        play.noWindow = "no GL context can be made here: " + errText;
        return play;
    }
    std::ifstream events(play.dir / "events.jsonl");
    for (std::string line; std::getline(events, line);) {
        nlohmann::json e = nlohmann::json::parse(line);
        if (e.at("type") == "error") play.failures += "script error: " + line + "\n";
        play.events.push_back(std::move(e));
    }
    if (rc != 0) play.failures += "the game exited with " + std::to_string(rc) + ": " + errText;
    return play;
}

// A failed run keeps its pictures for a look; a passing one leaves nothing behind.
inline void keepIfFailed(const fs::path& dir) {
    if (dir.empty()) return;
    if (testing::UnitTest::GetInstance()->Failed())
        std::cerr << "screenshots kept in " << dir << "\n";
    else
        fs::remove_all(dir);
}

}  // namespace offscreentest
