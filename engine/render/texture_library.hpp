#pragma once
// Textures by name, made on first use: a built-in drawn by code, else
// content/textures/NAME.png. Internal to the renderer.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log.hpp"
#include "engine/render/gl_objects.hpp"

namespace engine::render {

class TextureLibrary {
public:
    TextureLibrary(std::filesystem::path contentDir, Log& log);

    // Null when the name is neither; the error is logged once per name.
    const Texture* find(std::string_view name);
    // A picture file by path (the UI's catalog names files), not mipmapped.
    const Texture* file(const std::filesystem::path& path);
    const Texture& white();

private:
    std::filesystem::path contentDir_;
    Log& log_;
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> byName_;  // null: failed
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> byFile_;
    std::unique_ptr<Texture> white_;
};

}  // namespace engine::render
