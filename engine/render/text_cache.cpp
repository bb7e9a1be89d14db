/*
 * Turns strings into textures through SDL_ttf and keeps each result under its face, size, wrap
 * width and text. A lookup tries the stored runs first, then the open fonts, and starts SDL_ttf
 * only when a font is first needed. Every request stamps its run with the caller's frame number
 * and the sweep drops runs by that stamp, so a returned pointer holds until a sweep removes its
 * run.
 */
#include "engine/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace engine::render {

TextCache::TextCache(Log& log, FontFiles files) : log_(log), files_(std::move(files)) {}

TextCache::~TextCache() {
    runs_.clear();
    // Fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last, and only if
    // this object's TTF_Init succeeded.
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

bool TextCache::startTtf() {
    if (ttfStarted_) return true;
    if (TTF_Init() != 0) {
        failed_ = true;
        log_.error(std::string("text cannot be drawn: SDL_ttf does not start (") + TTF_GetError() + ")");
        return false;
    }
    ttfStarted_ = true;
    return true;
}

TTF_Font* TextCache::font(FontFace face, int size) {
    if (failed_) return nullptr;
    auto& missing = faceMissing_[static_cast<std::size_t>(face)];
    // Ends after one step: the flag is set only for faces other than Text, whose own failure sets
    // failed_ instead.
    if (missing) return font(FontFace::Text, size);
    auto it = fonts_.find({face, size});
    if (it != fonts_.end()) return it->second;
    if (!startTtf()) return nullptr;
    const std::filesystem::path& file = files_.of(face);
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) {
        if (face != FontFace::Text) {
            missing = true;
            log_.error(std::string("cannot open the ") + (face == FontFace::Display ? "display" : "icon") + " font " +
                       file.string() + " (" + TTF_GetError() + "); drawing its text in " +
                       files_.text.filename().string());
            return font(FontFace::Text, size);
        }
        failed_ = true;
        log_.error("text cannot be drawn: cannot open " + file.string() + " (" + TTF_GetError() +
                   "); the package fonts-dejavu-core provides it");
        return nullptr;
    }
    fonts_.emplace(std::pair{face, size}, f);
    return f;
}

const TextCache::Run* TextCache::get(std::string_view text, FontFace face, int size, int wrapWidth,
                                     std::int64_t frame) {
    // Clamped before the key is built, so sizes 600 and 512 share one run, as do wrap widths -5
    // and 0.
    size = std::clamp(size, 1, 512);
    wrapWidth = std::max(wrapWidth, 0);
    auto key = std::make_tuple(face, size, wrapWidth, std::string(text));
    auto it = runs_.find(key);
    if (it != runs_.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    TTF_Font* f = font(face, size);
    if (!f) return nullptr;
    Run run;
    run.lastUsed = frame;
    if (!text.empty()) {
        ++renders_;
        std::string s(text);
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* surface = wrapWidth > 0
                                   ? TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white, static_cast<Uint32>(wrapWidth))
                                   : TTF_RenderUTF8_Blended(f, s.c_str(), white);
        if (surface) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surface);
            if (rgba) {
                Bitmap b(rgba->w, rgba->h);
                SDL_LockSurface(rgba);
                for (int y = 0; y < rgba->h; ++y) {
                    // A surface row may be padded beyond its pixels, so the source steps by pitch
                    // while the bitmap steps by w * 4: at width 3, row 2 lands at byte 24.
                    const auto* row =
                        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
                    std::copy(row, row + static_cast<std::ptrdiff_t>(rgba->w) * 4,
                              b.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
                }
                SDL_UnlockSurface(rgba);
                SDL_FreeSurface(rgba);
                run.width = b.width;
                run.height = b.height;
                run.texture = std::make_unique<Texture>(b, false);
            }
        }
    }
    // Stored even without a texture, for empty text or a failed render, so the same request is not
    // tried again until swept out. Map nodes do not move, so the pointer survives later
    // insertions.
    return &runs_.emplace(std::move(key), std::move(run)).first->second;
}

void TextCache::sweep(std::int64_t olderThan) {
    std::erase_if(runs_, [&](const auto& kv) { return kv.second.lastUsed < olderThan; });
}

}  // namespace engine::render
