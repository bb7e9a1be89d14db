/*
 * Hands out textures by name or by file path, loading them on the first request and keeping them
 * until the library is destroyed. Failed loads are stored as null, so a repeated request costs one
 * map lookup and logs nothing more. Nothing is evicted, so returned pointers last as long as the
 * library.
 */
#include "engine/render/texture_library.hpp"

namespace engine::render {

TextureLibrary::TextureLibrary(std::filesystem::path contentDir, Log& log)
    : contentDir_(std::move(contentDir)), log_(log) {}

const Texture& TextureLibrary::white() {
    if (!white_) white_ = std::make_unique<Texture>(*builtinTexture("white"), false);
    return *white_;
}

const Texture* TextureLibrary::find(std::string_view name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) return it->second.get();
    std::unique_ptr<Texture> tex;
    // Built-ins come first, so a PNG of the same name is never read.
    if (auto b = builtinTexture(name)) {
        tex = std::make_unique<Texture>(*b);
    } else if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') {
        // An absolute path joined with / would replace the content directory, and .. would climb
        // out of it.
        log_.error("texture '" + std::string(name) + "': not a texture name");
    } else {
        std::filesystem::path file = contentDir_ / "textures" / (std::string(name) + ".png");
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            try {
                tex = std::make_unique<Texture>(readPng(file));
            } catch (const RenderError& e) {
                log_.error("texture '" + std::string(name) + "': " + e.what());
            }
        } else {
            log_.error("texture '" + std::string(name) + "': no built-in texture of that name and no file textures/" +
                       std::string(name) + ".png in the content");
        }
    }
    const Texture* out = tex.get();
    byName_.emplace(std::string(name), std::move(tex));
    return out;
}

const Texture* TextureLibrary::file(const std::filesystem::path& path) {
    // The key is the path as spelled, so two spellings of one file load twice.
    std::string key = path.string();
    auto it = byFile_.find(key);
    if (it != byFile_.end()) return it->second.get();
    std::unique_ptr<Texture> tex;
    try {
        tex = std::make_unique<Texture>(readPng(path), false);
    } catch (const RenderError& e) {
        log_.error(e.what());
    }
    const Texture* out = tex.get();
    byFile_.emplace(key, std::move(tex));
    return out;
}

}  // namespace engine::render
