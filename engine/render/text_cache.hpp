#pragma once
// Text drawn by SDL2_ttf into textures, kept while they are used. Internal to the renderer.
//
// Three faces: a plain sans for body text, a condensed display face for titles, numbers
// and buttons, and an icon font whose glyphs are the UI's icons. Each comes from a Debian
// package; a face whose file is missing is drawn in the text face instead (one log line),
// so a broken install still shows every word.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/log.hpp"
#include "engine/render/gl_objects.hpp"
#include "engine/ui/ui_types.hpp"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

using ui::FontFace;

struct FontFiles {
    // fonts-dejavu-core
    std::filesystem::path text = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // fonts-bebas-neue
    std::filesystem::path display = "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf";
    // fonts-materialdesignicons-webfont
    std::filesystem::path icon =
        "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf";
    const std::filesystem::path& of(FontFace f) const {
        return f == FontFace::Display ? display : f == FontFace::Icon ? icon : text;
    }
};

class TextCache {
public:
    explicit TextCache(Log& log, FontFiles files = {});
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Run {
        std::unique_ptr<Texture> texture;  // white text on transparent; null for empty text
        int width = 0, height = 0;
        std::int64_t lastUsed = 0;
    };
    // The text in that face at that pixel size, broken at wrapWidth pixels (0: one line).
    // Null when no font could be loaded (logged once).
    const Run* get(std::string_view text, FontFace face, int size, int wrapWidth, std::int64_t frame);
    // Forgets runs not used since that frame.
    void sweep(std::int64_t olderThan);
    // How many runs were drawn by SDL2_ttf so far: text already shown is never drawn again.
    std::int64_t renders() const { return renders_; }

private:
    TTF_Font* font(FontFace face, int size);
    bool startTtf();

    Log& log_;
    FontFiles files_;
    bool ttfStarted_ = false;
    bool failed_ = false;
    std::array<bool, 3> faceMissing_{};
    std::int64_t renders_ = 0;
    std::map<std::pair<FontFace, int>, TTF_Font*> fonts_;
    std::map<std::tuple<FontFace, int, int, std::string>, Run, std::less<>> runs_;
};

}  // namespace engine::render
