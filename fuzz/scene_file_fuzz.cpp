// Scene and template files as the game reads them, with the game's own kinds. The input is
// a scene file, optionally followed by a line "%%" and a template file named "Fuzz" that the
// scene may instance beside the game's own templates. Any failure must be a SceneError; a
// scene that passes the checks is built into a world (its roots inactive, so no game step
// runs) and must build without an error line, since the checks promise exactly that.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/register_kinds.hpp"
#include "engine/log.hpp"
#include "engine/scene_file.hpp"
#include "engine/scene_json.hpp"
#include "engine/world.hpp"

namespace fs = std::filesystem;

namespace {

// A content folder of this process: the fuzzed files, and links to the game's templates.
struct Content {
    fs::path dir;
    Content() {
        std::string pattern = (fs::temp_directory_path() / "ss-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        for (auto& e : fs::directory_iterator(fs::path(SS_CONTENT_DIR) / "templates"))
            fs::create_symlink(e.path(), dir / "templates" / e.path().filename());
    }
    ~Content() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const fs::path& file, std::string_view text) const {
        std::ofstream out(dir / file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Content content;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view scene = input, templ;
    bool hasTemplate = false;
    if (auto split = input.find("\n%%\n"); split != std::string_view::npos) {
        scene = input.substr(0, split);
        templ = input.substr(split + 4);
        hasTemplate = true;
    }
    content.write("scenes/Fuzz.json", scene);
    if (hasTemplate)
        content.write("templates/Fuzz.json", templ);
    else
        fs::remove(content.dir / "templates" / "Fuzz.json");

    // One world for every input, emptied after each: registering the game's kinds costs
    // more than most inputs.
    static engine::World& world = *[] {
        auto* w = new engine::World(engine::WorldConfig{content.dir, 1});  // lives for the whole run
        app::registerKinds(w->types());
        return w;
    }();
    // The scene reader takes what the JSON library takes, less nesting beyond its limit and
    // keys given twice, and reads it the same.
    for (std::string_view text : {scene, templ}) {
        engine::scenejson::Document doc;
        bool fast = doc.parse(std::string(text));
        auto lib = nlohmann::json::parse(text, nullptr, false);
        if (fast && (lib.is_discarded() || doc.root().toJson() != lib)) {
            std::fprintf(stderr, "the scene reader takes a text the JSON library reads otherwise\n");
            std::abort();
        }
        if (!hasTemplate) break;
    }
    engine::SceneFiles files(content.dir, world.types());
    engine::SceneSpec spec;
    try {
        spec = files.loadScene("Fuzz");
    } catch (const engine::SceneError& e) {
        if (std::string_view(e.what()).find("Fuzz.json") == std::string_view::npos) {
            std::fprintf(stderr, "a scene error that names no file: %s\n", e.what());
            std::abort();
        }
        return 0;
    }
    for (auto& root : spec.objects) root.active = false;
    engine::LogCapture capture(world.log());
    world.replaceScene(spec);
    world.clear();
    for (auto& line : capture.lines())
        if (line.level == engine::LogLevel::Error) {
            std::fprintf(stderr, "checked scene failed to build: %s\n", line.message.c_str());
            std::abort();
        }
    return 0;
}
