#pragma once
// Text drawn by SDL2_ttf into textures, kept while they are used. Internal to the renderer.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/log.hpp"
#include "engine/render/gl_objects.hpp"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

class TextCache {
public:
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    explicit TextCache(Log& log);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Run {
        std::unique_ptr<Texture> texture;  // white text on transparent; null for empty text
        int width = 0, height = 0;
        std::int64_t lastUsed = 0;
    };
    // The text at that pixel size, broken at wrapWidth pixels (0: one line). Null when no
    // font could be loaded (logged once).
    const Run* get(std::string_view text, int size, int wrapWidth, std::int64_t frame);
    // Forgets runs not used since that frame.
    void sweep(std::int64_t olderThan);

private:
    TTF_Font* font(int size);

    Log& log_;
    bool ttfStarted_ = false;
    bool failed_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::tuple<int, int, std::string>, Run, std::less<>> runs_;
};

}  // namespace engine::render
