/*
 * Checks scene and template content against the component kinds the game registers. The shipped
 * files must load as they are, while small hand-written scenes and altered copies of a shipped one
 * must be refused with an exact message. Both sorts of check go through SceneFiles, which reads
 * fields by the types held in the fixture's world. Altered documents are handed to parseScene in
 * memory, and the file name passed along serves to label the errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/register_kinds.hpp"
#include "engine/scene_file.hpp"
#include "engine/world.hpp"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with its own world. The
// kinds are registered in the constructor, before a test body creates the SceneFiles that looks
// them up.
struct GameKinds : ::testing::Test {
    engine::World world{engine::WorldConfig{TESTS_GAME_CONTENT, 1}};
    GameKinds() { app::registerKinds(world.types()); }
};

// The limits on nesting, repeated keys, object counts and twin names must leave every
// shipped file alone.
TEST_F(GameKinds, EveryShippedSceneAndTemplatePassesTheChecks) {
    engine::SceneFiles files(TESTS_GAME_CONTENT, world.types());
    int loaded = 0;
    for (auto& e : fs::directory_iterator(fs::path(TESTS_GAME_CONTENT) / "scenes")) {
        // The loaders take a name without its extension, so "Game Play.json" is loaded as "Game
        // Play".
        std::string name = e.path().stem().string();
        // build.json lists the scenes of the build and is not a scene itself.
        if (name == "build") continue;
        EXPECT_NO_THROW(files.loadScene(name)) << name;
        ++loaded;
    }
    for (auto& e : fs::directory_iterator(fs::path(TESTS_GAME_CONTENT) / "templates")) {
        EXPECT_NO_THROW(files.loadTemplate(e.path().stem().string())) << e.path();
        ++loaded;
    }
    // With both directories empty the loops would pass without having checked a file.
    EXPECT_GT(loaded, 0);
}

// Values the game's own kinds refuse once they pass JSON, each naming file, object and field.
TEST_F(GameKinds, HostileValuesInTheGamesKindsFailNamingFileObjectAndField) {
    engine::SceneFiles files(TESTS_GAME_CONTENT, world.types());
    // The numbers are valid JSON but too large for their fields: 1e39 and -3.5e38 lie beyond a
    // float's limit of about 3.4e38, and 4294967297 is 2^32 + 1, which would wrap to 1 if cut to
    // 32 bits.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"objects":[{"name":"Crate","components":[{"kind":"MeshRenderer","fields":{"color":[1,1e39,0]}}]}]})",
         "Case.json: object 'Crate': field 'MeshRenderer.color': number out of range: 1e+39"},
        {R"({"objects":[{"name":"Eye","components":[{"kind":"Camera","fields":{"fieldOfView":-3.5e38}}]}]})",
         "Case.json: object 'Eye': field 'Camera.fieldOfView': number out of range: -3.5e+38"},
        {R"({"objects":[{"name":"Canvas","components":[{"kind":"Canvas","fields":{"sortingOrder":4294967297}}]}]})",
         "Case.json: object 'Canvas': field 'Canvas.sortingOrder': integer out of range"},
        {R"({"objects":[{"name":"Hud"},{"name":"Hud","children":[{"name":"Bar"}]}]})",
         "Case.json: object 'Hud': an earlier sibling has this name"},
        // A named enum reads by name only.
        {R"({"objects":[{"name":"Guard","components":[{"kind":"EnemyAI","fields":{"state":"Asleep"}}]}]})",
         "Case.json: object 'Guard': field 'EnemyAI.state': expected one of \"Idle\", \"Patrol\", "
         "\"Suspicious\", \"Hunt\", \"Search\", \"Return\", \"Dead\", got \"Asleep\""},
        {R"({"objects":[{"name":"Guard","components":[{"kind":"EnemyAI","fields":{"state":2}}]}]})",
         "Case.json: object 'Guard': field 'EnemyAI.state': expected one of \"Idle\", \"Patrol\", "
         "\"Suspicious\", \"Hunt\", \"Search\", \"Return\", \"Dead\", got 2"},
    };
    // The same Guard with a proper state name is accepted, so the refusals of "Asleep" and 2 are
    // due to the value and not to the rest of the scene.
    ASSERT_NO_THROW(files.parseScene(
        nlohmann::json::parse(
            R"({"objects":[{"name":"Guard","components":[{"kind":"EnemyAI","fields":{"state":"Patrol"}}]}]})"),
        "Case", "Case.json"));
    for (const auto& c : cases) {
        try {
            // Only SceneError is caught below, so another exception type, such as one from the
            // JSON library, fails the test too.
            files.parseScene(nlohmann::json::parse(c.json), "Case", "Case.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const engine::SceneError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace

namespace {

// A mission scene that leaves out what the mission controller reaches without asking is
// refused when it loads, naming file, object and field, instead of failing mid-mission.
TEST_F(GameKinds, AMissionSceneMissingARequiredFieldIsRefusedAtLoad) {
    engine::SceneFiles files(TESTS_GAME_CONTENT, world.types());
    std::ifstream in(fs::path(TESTS_GAME_CONTENT) / "scenes" / "Game Play.json");
    const nlohmann::json shipped = nlohmann::json::parse(in);
    // The untouched scene must pass first; otherwise a refusal below could have nothing to do with
    // the field that was changed.
    ASSERT_NO_THROW(files.parseScene(shipped, "Game Play", "Game Play.json"));
    struct Case {
        const char* field;
        nlohmann::json value;  // null: the field is taken out
    };
    // Covers the ways a required field can be empty: absent, a list without entries, and a list in
    // which one entry is null. The last shows that a good first entry does not excuse a missing
    // second one.
    const Case cases[] = {
        {"countdown", nullptr},
        {"pausePannel", nullptr},
        {"missionStatements", nlohmann::json::array()},
        {"levels", nlohmann::json::array({"Levels/Level 1", nullptr})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh copy for each case, so that only one field is wrong at a time.
        nlohmann::json doc = shipped;
        // Will point into doc, so the edit below changes the very document that is parsed.
        nlohmann::json* fields = nullptr;
        for (auto& o : doc["objects"])
            if (o["name"] == "Level Manager")
                for (auto& comp : o["components"])
                    if (comp["kind"] == "LevelManager") fields = &comp["fields"];
        // Stops here if the object or component is no longer found, since the next step would go
        // through a null pointer.
        ASSERT_NE(fields, nullptr);
        if (c.value.is_null())
            fields->erase(c.field);
        else
            (*fields)[c.field] = c.value;
        try {
            files.parseScene(doc, "Game Play", "Game Play.json");
            ADD_FAILURE() << "accepted without " << c.field;
        } catch (const engine::SceneError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Game Play.json: object 'Level Manager': field 'LevelManager.") + c.field +
                          "' is required and left empty");
        }
    }
}

}  // namespace
