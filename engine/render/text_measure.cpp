/*
 * Gives the pixel size of a text from SDL_ttf alone, with no texture made. Fonts are opened on
 * first use and kept per face and size until destruction. A face that will not open is remembered
 * as null and measured with the Text face, while a failed Text face or SDL_ttf start ends all
 * measuring for this object.
 */
#include "engine/render/text_measure.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>

namespace engine::render {

TextMeasure::TextMeasure(Log& log, FontFiles files) : log_(log), files_(std::move(files)) {}

TextMeasure::~TextMeasure() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (started_) TTF_Quit();
}

TTF_Font* TextMeasure::font(FontFace face, int size) {
    if (failed_) return nullptr;
    auto it = fonts_.find({face, size});
    // A null entry means this face failed at this size. A null entry for Text is not reached here,
    // because failed_ is set along with it, so the fallback cannot loop.
    if (it != fonts_.end()) return it->second ? it->second : font(FontFace::Text, size);
    if (!started_) {
        if (TTF_Init() != 0) {
            failed_ = true;
            log_.error(std::string("text cannot be measured: SDL_ttf does not start (") + TTF_GetError() + ")");
            return nullptr;
        }
        started_ = true;
    }
    TTF_Font* f = TTF_OpenFont(files_.of(face).c_str(), size);
    fonts_[{face, size}] = f;
    if (f) return f;
    if (face != FontFace::Text) return font(FontFace::Text, size);  // the renderer has said so once
    failed_ = true;
    log_.error("text cannot be measured: cannot open " + files_.text.string());
    return nullptr;
}

std::optional<TextMeasure::Size> TextMeasure::measure(std::string_view text, FontFace face, int size, int wrapWidth) {
    size = std::clamp(size, 1, 512);
    TTF_Font* f = font(face, size);
    if (!f) return std::nullopt;
    // Checked after the font, so empty text gives 0 by 0 only when a font opened, and nullopt
    // otherwise.
    if (text.empty()) return Size{};
    std::string s(text);
    if (wrapWidth <= 0) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return std::nullopt;
        return Size{w, h};
    }
    // The wrapped size is what the renderer's wrapped drawing gives, so measure the same way.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(wrapWidth));
    if (!surface) return std::nullopt;
    Size out{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return out;
}

}  // namespace engine::render
