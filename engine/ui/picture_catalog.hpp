#pragma once
// The pictures the UI may show, by name, with their natural pixel size.
//
// content/pictures/catalog.json:
//   {"pictures": {"musicOn": {"width": 96, "height": 96, "file": "icons/music_on.png"}, ...}}
// "file" (relative to content/pictures/) is for the windowed build's renderer; headless
// runs need only the sizes. A picture with no file may say how to draw it instead: "skin"
// names a style of engine/ui/skin.hpp (a 9-slice panel), "icon" an icon of
// engine/ui/icon.hpp drawn over it; both are checked when the catalog loads.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/ui/ui_types.hpp"

namespace engine::ui {

// A bad catalog file; the message names the file and the entry.
struct CatalogError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::string file;
    std::string skin{};
    std::string icon{};
    // "cover": the picture keeps its shape, filling its box and cropping what overflows
    // about the middle (a backdrop on any phone shape); otherwise it stretches to the box.
    bool cover = false;
};

// The part of a picture shown in a box of width x height: all of it, or for a "cover"
// picture of another shape its middle, the overflowing sides (or top and bottom) cut equally.
TexturePart shownPart(const Picture& picture, float width, float height);

class PictureCatalog {
public:
    // A missing file is an empty catalog; a malformed one throws CatalogError.
    static PictureCatalog load(const std::filesystem::path& file);

    void add(Picture picture);
    const Picture* find(std::string_view name) const;
    std::size_t size() const { return pictures_.size(); }

private:
    std::map<std::string, Picture, std::less<>> pictures_;
};

}  // namespace engine::ui
