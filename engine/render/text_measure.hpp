#pragma once
// How large a text comes out in a face at a pixel size, broken at a width as the renderer
// breaks it, without drawing it: for layout checks, headless too (SDL2_ttf needs no window).

#include <map>
#include <optional>
#include <string_view>

#include "engine/log.hpp"
#include "engine/render/text_cache.hpp"

namespace engine::render {

class TextMeasure {
public:
    explicit TextMeasure(Log& log, FontFiles files = {});
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    struct Size {
        int width = 0, height = 0;
    };
    // Nullopt when no font can be opened (logged once); a missing face measures in the text face.
    std::optional<Size> measure(std::string_view text, FontFace face, int size, int wrapWidth);

private:
    TTF_Font* font(FontFace face, int size);

    Log& log_;
    FontFiles files_;
    bool started_ = false, failed_ = false;
    std::map<std::pair<FontFace, int>, TTF_Font*> fonts_;
};

}  // namespace engine::render
