/*
 * Loads the UI's picture catalog from JSON into a map keyed by name, and works out which part of a
 * picture a box shows. Loading is strict: the first bad entry throws CatalogError, so a catalog
 * that comes back has passed the checks on its keys, sizes and fit. Skin and icon names are looked
 * up in their own tables during the load, so a misspelt one stops here and not at drawing time.
 * shownPart needs no catalog, only one Picture and the size of its box.
 */
#include "engine/ui/picture_catalog.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/ui/icon.hpp"
#include "engine/ui/skin.hpp"

namespace engine::ui {

using nlohmann::json;

PictureCatalog PictureCatalog::load(const std::filesystem::path& file) {
    PictureCatalog catalog;
    std::ifstream in(file);
    if (!in) {
        // Only a file that does not exist counts as empty. One that exists but will not open is an
        // error, so an access problem is not mistaken for a catalog without pictures.
        if (!std::filesystem::exists(file)) return catalog;
        throw CatalogError(file.string() + ": cannot be read");
    }
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::parse_error& e) {
        throw CatalogError(file.string() + ": malformed JSON: " + e.what());
    }
    auto fail = [&](const std::string& what) { throw CatalogError(file.string() + ": " + what); };
    // fail throws, so the code after each check may rely on what was checked.
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("pictures") || !doc["pictures"].is_object())
        fail("expected {\"pictures\": {name: {width, height, file}}}");
    for (auto& [name, entry] : doc["pictures"].items()) {
        std::string where = "picture '" + name + "': ";
        if (!entry.is_object()) fail(where + "expected {width, height, file}");
        for (auto& [key, v] : entry.items())
            if (key != "width" && key != "height" && key != "file" && key != "skin" && key != "icon" && key != "fit")
                fail(where + "unknown key '" + key + "'");
        Picture p;
        p.name = name;
        auto size = [&, &entry = entry](const char* key) {  // clang 14 captures no bindings
            // The value is compared as long long before it is narrowed to int, so an oversized
            // number is refused and not cut short; 1 to 65536 pass.
            if (!entry.contains(key) || !entry[key].is_number_integer() || entry[key].get<long long>() <= 0 ||
                entry[key].get<long long>() > 1 << 16)
                fail(where + "'" + key + "' must be a positive whole number of pixels");
            return entry[key].get<int>();
        };
        p.width = size("width");
        p.height = size("height");
        if (entry.contains("file")) {
            if (!entry["file"].is_string()) fail(where + "'file' must be a string");
            p.file = entry["file"].get<std::string>();
        }
        if (entry.contains("skin")) {
            if (!entry["skin"].is_string() || !findSkinStyle(entry["skin"].get<std::string>()))
                fail(where + "'skin' must name a skin style (background, panel, dialog, card, primary, ...)");
            p.skin = entry["skin"].get<std::string>();
        }
        if (entry.contains("icon")) {
            if (!entry["icon"].is_string() || iconText(entry["icon"].get<std::string>()).empty())
                fail(where + "'icon' must name a known icon (coins, settings, play, ...)");
            p.icon = entry["icon"].get<std::string>();
        }
        if (entry.contains("fit")) {
            if (entry["fit"] != "cover" && entry["fit"] != "stretch")
                fail(where + "'fit' must be \"cover\" or \"stretch\"");
            p.cover = entry["fit"] == "cover";
        }
        catalog.add(std::move(p));
    }
    return catalog;
}

TexturePart shownPart(const Picture& pic, float width, float height) {
    if (!pic.cover || pic.width <= 0 || pic.height <= 0 || !(width > 0) || !(height > 0)) return {};
    const float box = width / height, shape = static_cast<float>(pic.width) / static_cast<float>(pic.height);
    if (box > shape) {
        // The box is wider than the picture, so the full width shows and top and bottom are cut. A
        // 100 x 100 picture in a 200 x 100 box has box 2, shape 1 and keep 0.5, which gives {0,
        // 0.25, 1, 0.75}.
        const float keep = shape / box;
        return {0, (1 - keep) / 2, 1, (1 + keep) / 2};
    }
    const float keep = box / shape;
    return {(1 - keep) / 2, 0, (1 + keep) / 2, 1};
}

void PictureCatalog::add(Picture picture) {
    // The key is copied first because the assignment below moves the picture, its name included. A
    // name already present is replaced.
    std::string key = picture.name;
    pictures_[key] = std::move(picture);
}

const Picture* PictureCatalog::find(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
