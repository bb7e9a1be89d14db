/*
 * Loads JSON scenes and templates and checks the objects, references and script calls that result,
 * then the errors that bad input gives. The World tests ask for a scene by name and step a frame,
 * since the switch waits for the frame boundary, and read the order of script calls from the
 * journal in the TestWorld. The parser tests go to engine::SceneFiles directly, with the world's
 * component types, and expect a SceneError whose text leads from the file through the object path
 * to the field.
 */
#include <gtest/gtest.h>

#include "engine/scene_file.hpp"
#include "tests/engine/probe.hpp"

using engine::SceneObject;
using testkit::LoudProbe;
using testkit::Probe;

namespace {

using Lines = std::vector<std::string>;

struct Scenes : ::testing::Test {
    testkit::TestWorld t;
    // Refers into t, so it must stay declared after it: members are initialised in the order they
    // are declared.
    engine::World& w = t.world;
    // loadScene() only queues the request and the frame carries it out. Tests that look at the
    // state in between make the two calls themselves.
    void loadAndStep(const std::string& name) {
        w.loadScene(name);
        t.frames(1);
    }
};

TEST_F(Scenes, LoadBuildsObjectsFieldsReferencesAndTemplates) {
    std::string loaded;
    // Set before the load so that the call is not missed. It writes to a local by reference, so no
    // load may run once the test body has ended.
    w.onSceneLoaded = [&](const std::string& n) { loaded = n; };
    loadAndStep("First Room");
    EXPECT_EQ(loaded, "First Room");
    EXPECT_EQ(w.sceneName(), "First Room");

    SceneObject* keeper = w.findPath("Keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->tag(), "Player");
    EXPECT_EQ(keeper->position(), (engine::Vec3{1, 2, 3}));
    EXPECT_NEAR(keeper->eulerAngles().y, 90, 1e-3);
    auto* p = keeper->get<Probe>();
    EXPECT_EQ(p->label, "keeper");
    EXPECT_EQ(p->count, 4);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->offset, (engine::Vec3{1, 0, -1}));
    EXPECT_EQ(p->tint, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(p->values, (std::vector<float>{1, 2.5f}));
    EXPECT_EQ(p->target.get(), w.findPath("Canvas/Panel"));
    // The reference names an object, but the field holds a component, so the path is followed to
    // Label and then to the Probe on it.
    EXPECT_EQ(p->peer.get(), w.findPath("Canvas/Panel/Label")->get<Probe>());
    ASSERT_EQ(p->targets.size(), 2u);
    EXPECT_EQ(p->targets[0].get(), w.findPath("Canvas"));
    // An empty reference keeps its place in the list: the size is 2 and the second entry tests
    // false.
    EXPECT_FALSE(p->targets[1]);

    // The inactive panel's script exists but has not been created.
    EXPECT_FALSE(w.findPath("Canvas/Panel")->activeInHierarchy());
    EXPECT_EQ(t.journal.with("create Label").size(), 0u);

    // Template instances: references inside resolve within the instance.
    SceneObject* crateA = w.findPath("Crate A");
    ASSERT_NE(crateA, nullptr);
    EXPECT_EQ(crateA->position(), (engine::Vec3{5, 0, 0}));
    auto* lidA = crateA->findChild("Lid")->get<LoudProbe>();
    EXPECT_EQ(crateA->get<Probe>()->peer.get(), lidA);  // a LoudProbe is a Probe
    EXPECT_EQ(lidA->volume, 3);
    EXPECT_EQ(lidA->count, 9);
    EXPECT_EQ(lidA->target.get(), keeper);  // override written in the scene: a scene path
    SceneObject* crate = w.findPath("Crate");
    ASSERT_NE(crate, nullptr);
    auto* lid = crate->findChild("Lid")->get<LoudProbe>();
    EXPECT_EQ(lid->target.get(), crate);  // "" is the template's root
    // Crate's lid reads 0 where Crate A's reads 9, so a value given to one instance does not reach
    // another of the same template.
    EXPECT_EQ(lid->count, 0);
    EXPECT_EQ(crate->get<Probe>()->peer.get(), lid);
}

TEST_F(Scenes, LoadHappensAtTheFrameBoundaryAndKeepsMarkedObjects) {
    loadAndStep("First Room");
    SceneObject& kept = w.create("Manager");
    kept.add<Probe>();
    w.keepAcrossLoads(kept);
    // A Ref and not a plain pointer, because the load destroys this object. The Ref then tests
    // false, while a pointer would dangle.
    engine::Ref<SceneObject> keeper(w.findPath("Keeper"));

    w.loadScene("Second Room");
    EXPECT_EQ(w.sceneName(), "First Room");  // not before the next frame
    EXPECT_TRUE(keeper);
    // Drops the lines of the first load and of the Manager's creation, so that the counts below
    // belong to the second load alone.
    t.journal.lines.clear();
    t.frames(1);
    EXPECT_EQ(w.sceneName(), "Second Room");
    EXPECT_FALSE(keeper);
    EXPECT_NE(w.findPath("Manager"), nullptr);
    SceneObject* door = w.findPath("Door");
    ASSERT_NE(door, nullptr);
    // A component switched off in the file is created but not activated.
    EXPECT_FALSE(door->get<LoudProbe>()->enabled());
    EXPECT_EQ(t.journal.with("activate Door").size(), 1u);
    // Two creates against one activate: the switched-off LoudProbe accounts for the difference.
    EXPECT_EQ(t.journal.with("create Door").size(), 2u);
    EXPECT_TRUE(t.journal.with("destroy Manager").empty());
    auto roots = w.roots();
    // Manager and Door. Nothing else from First Room has outlived the load.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->name(), "Manager");  // kept objects first
}

TEST_F(Scenes, TwoLoadsInOneFrameBothHappenInOrder) {
    Lines loaded;
    w.onSceneLoaded = [&](const std::string& n) { loaded.push_back(n); };
    w.loadScene("Second Room");
    w.loadScene("First Room");
    // One frame carries out one load. The first scene is truly loaded and announced, even though
    // its replacement was already waiting, and the second takes the next frame.
    t.frames(1);
    EXPECT_EQ(loaded, (Lines{"Second Room"}));
    t.frames(1);
    EXPECT_EQ(loaded, (Lines{"Second Room", "First Room"}));
    // Door belongs to Second Room, so its absence shows that the first load was replaced and not
    // added to.
    EXPECT_EQ(w.findPath("Door"), nullptr);
}

TEST_F(Scenes, BadSceneIsReportedAndTheCurrentSceneStays) {
    loadAndStep("Second Room");
    engine::LogCapture capture(w.log());
    std::string failure;
    w.onSceneLoadFailed = [&](const std::string&, const std::string& e) { failure = e; };
    loadAndStep("Broken");
    // The name and the objects are both still the old ones, so a scene with a bad reference is
    // refused before the current one is torn down.
    EXPECT_EQ(w.sceneName(), "Second Room");
    EXPECT_NE(w.findPath("Door"), nullptr);
    EXPECT_NE(failure.find("Broken.json: object 'A': field 'Probe.peer': reference 'Nowhere' resolves to nothing"),
              std::string::npos)
        << failure;
    // Counted before the next failing load, which writes to the same log.
    EXPECT_EQ(capture.lines().size(), 1u);
    loadAndStep("No Such Scene");
    EXPECT_TRUE(capture.contains("No Such Scene.json: cannot be read"));
}

TEST_F(Scenes, InstantiateTemplateUnderParentRunsStepsAtOnce) {
    SceneObject& parent = w.create("Shelf");
    SceneObject& c = w.instantiate("Crate", &parent, {1, 1, 1}, {});
    EXPECT_EQ(c.parent(), &parent);
    EXPECT_EQ(c.position(), (engine::Vec3{1, 1, 1}));
    // No frame has been stepped, so both create steps ran inside instantiate(), the parent before
    // its child. Shelf has no script and adds no line.
    EXPECT_EQ(t.journal.with("create"), (Lines{"create Crate", "create Lid"}));
    EXPECT_EQ(c.get<Probe>()->peer.get(), c.findChild("Lid")->get<Probe>());
}

// One row of the table below. The fields are plain pointers to string literals, which live as long
// as the program, so gtest can hold and copy the rows freely.
struct ErrorCase {
    const char* what;
    const char* json;
    const char* message;
};

// An object is named by its path from a root, as in 'A/B', with '?' for a name not known yet, as
// in 'A/?'. Array elements count from 0, so the "x" in [1,"x"] is element 1. An error inside a
// template keeps the outer place and adds the template's file after it, one link for each template
// entered.
class SceneErrors : public Scenes, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SceneErrors, NameFileObjectAndField) {
    const ErrorCase& c = GetParam();
    engine::SceneFiles files(TESTS_ENGINE_CONTENT, w.types());
    try {
        // The last two arguments only label the scene: its JSON comes from the table and no such
        // file is read. Templates it names are looked up on disk under the content folder.
        files.parseScene(nlohmann::json::parse(c.json), "Case", "scenes/Case.json");
        FAIL() << "accepted: " << c.json;
    } catch (const engine::SceneError& e) {
        // Compares the whole message, so any change of wording in the parser has to be made in the
        // table as well.
        EXPECT_STREQ(e.what(), c.message);
    }
}

// The out-of-range rows use numbers that a plain conversion would change quietly. 4294967296 is
// 2^32, which leaves 0 in 32 bits and would pass as a layer; 18446744073709551615 is 2^64 - 1,
// which reads as -1 when taken as signed. -1e39 fits a double but not a float, whose limit is
// about 3.4e38. In the template cycle Loop appears twice because the scene enters it once and the
// cycle shows when Loop asks for itself.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneErrors,
    ::testing::Values(
        ErrorCase{"unknown kind",
                  R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"kind":"Nope"}]}]}]})",
                  "scenes/Case.json: object 'A/B': unknown component kind 'Nope'"},
        ErrorCase{"unknown field",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"lable":"x"}}]}]})",
                  "scenes/Case.json: object 'A': unknown field 'Probe.lable'"},
        ErrorCase{"wrong type", R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"count":"3"}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.count': expected an integer, got string"},
        ErrorCase{"fraction for int",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"count":2.5}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.count': expected an integer, got 2.5"},
        ErrorCase{"bad array element",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"values":[1,"x"]}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.values': element 1: expected a number, got string"},
        ErrorCase{"dangling ref",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"target":"A/Gone"}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.target': reference 'A/Gone' resolves to nothing"},
        ErrorCase{"ref of wrong kind",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"peer":"B"}}]},{"name":"B"}]})",
                  "scenes/Case.json: object 'A': field 'Probe.peer': reference 'B' has no Probe"},
        ErrorCase{"ref not a path",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"target":3}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.target': expected a reference path or null, got number"},
        ErrorCase{"unknown object key", R"({"objects":[{"name":"A","positon":[0,0,0]}]})",
                  "scenes/Case.json: object 'A': unknown key 'positon'"},
        ErrorCase{"layer out of range", R"({"objects":[{"name":"A","layer":32}]})",
                  "scenes/Case.json: object 'A': field 'layer': expected an integer from 0 to 31"},
        ErrorCase{"bad vector", R"({"objects":[{"name":"A","position":[0,0]}]})",
                  "scenes/Case.json: object 'A': field 'position': expected [x, y, z], got array"},
        ErrorCase{"missing name", R"({"objects":[{"name":"A","children":[{"tag":"x"}]}]})",
                  "scenes/Case.json: object 'A/?': field 'name': missing"},
        ErrorCase{"unknown template", R"({"objects":[{"name":"A","template":"Nope"}]})",
                  "scenes/Case.json: object 'A': template 'Nope': " TESTS_ENGINE_CONTENT
                  "/templates/Nope.json: cannot be read"},
        ErrorCase{"template cycle", R"({"objects":[{"name":"A","template":"Loop"}]})",
                  "scenes/Case.json: object 'A': template 'Loop': " TESTS_ENGINE_CONTENT
                  "/templates/Loop.json: object '?': template 'Loop': " TESTS_ENGINE_CONTENT
                  "/templates/Loop.json: template instances itself"},
        ErrorCase{"bad override target",
                  R"({"objects":[{"template":"Crate","overrides":{"Handle":{"Probe":{"count":1}}}}]})",
                  "scenes/Case.json: object 'Crate': override 'Handle': no such object in the template"},
        ErrorCase{"bad override field",
                  R"({"objects":[{"template":"Crate","overrides":{"Lid":{"LoudProbe":{"volume":"up"}}}}]})",
                  "scenes/Case.json: object 'Crate/Lid': field 'LoudProbe.volume': expected an integer, got string"},
        ErrorCase{"unknown top key", R"({"object":[]})", "scenes/Case.json: unknown key 'object'"},
        // Values that once slipped through as something else.
        ErrorCase{"layer that wraps to 0", R"({"objects":[{"name":"A","layer":4294967296}]})",
                  "scenes/Case.json: object 'A': field 'layer': expected an integer from 0 to 31"},
        ErrorCase{
            "int that wraps to -1",
            R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"count":18446744073709551615}}]}]})",
            "scenes/Case.json: object 'A': field 'Probe.count': integer out of range"},
        ErrorCase{"float beyond range",
                  R"({"objects":[{"name":"A","components":[{"kind":"Probe","fields":{"values":[1,-1e39]}}]}]})",
                  "scenes/Case.json: object 'A': field 'Probe.values': element 1: number out of range: -1e+39"},
        ErrorCase{"position beyond range", R"({"objects":[{"name":"A","position":[0,1e300,0]}]})",
                  "scenes/Case.json: object 'A': field 'position': number out of range: 1e+300"},
        ErrorCase{"name with a slash", R"({"objects":[{"name":"A","children":[{"name":"B/C"}]}]})",
                  "scenes/Case.json: object 'A/B/C': field 'name': expected a non-empty string without '/'"},
        ErrorCase{"twin roots", R"({"objects":[{"name":"A"},{"name":"B"},{"name":"A"}]})",
                  "scenes/Case.json: object 'A': an earlier sibling has this name"},
        ErrorCase{"child twin of a template's child",
                  R"({"objects":[{"template":"Crate","children":[{"name":"Lid"}]}]})",
                  "scenes/Case.json: object 'Crate/Lid': an earlier sibling has this name"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in a test name, so "name with a slash"
        // becomes name_with_a_slash. The names must also be unique, so two rows may not differ in
        // punctuation alone.
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Scenes, MalformedJsonNamesTheFile) {
    engine::SceneFiles files(TESTS_ENGINE_CONTENT, w.types());
    try {
        files.loadScene("Malformed");
        FAIL();
    } catch (const engine::SceneError& e) {
        // Searches for a part of the text, because the folder stands before it and the JSON
        // library's own detail follows.
        EXPECT_NE(std::string(e.what()).find("Malformed.json: malformed JSON"), std::string::npos) << e.what();
    }
    // A name that steps up out of its folder has to end in a SceneError too.
    EXPECT_THROW(files.loadScene("../secrets"), engine::SceneError);
}

// Files the parser alone used to take wrongly, or not survive: each must fail with an error
// that starts with its file and says what and where.
TEST_F(Scenes, HostileFilesFailCleanly) {
    const std::string dir = TESTS_ENGINE_CONTENT "/fuzz";
    const std::string scenes = dir + "/scenes/", templates = dir + "/templates/";
    // In the template bomb, 45 instances of 1111 objects make 49995, still within 50000, and one
    // more makes 51106. The error therefore falls on the 46th instance, which fits I45 when names
    // count from I0. Ping Pong is a cycle over two files: Table enters Ping, Ping enters Pong, and
    // Pong's request for Ping is refused, with each step kept in the message.
    struct Case {
        const char* scene;
        // Only the beginning is compared, as the JSON library's own detail or a very long path may
        // follow. It is a std::string because it is joined from the folder names at run time.
        std::string start;
    } cases[] = {
        // Found by the scene fuzzer: a number beyond a double escaped as a foreign exception.
        {"Overflowing Number", scenes + "Overflowing Number.json: malformed JSON: [json.exception.out_of_range.406] "
                                        "number overflow parsing '1e3081'"},
        {"Not A Number", scenes + "Not A Number.json: malformed JSON: [json.exception.parse_error.101]"},
        // Nesting deep enough once overflowed the stack in the recursive checks.
        {"Deep Children", scenes + "Deep Children.json: nested deeper than 64 levels at objects[0].children[0]"
                                   ".children[0]"},
        {"Deep Value", scenes + "Deep Value.json: nested deeper than 64 levels at objects[0].components[0].fields"
                                ".values[0][0]"},
        {"Deep Template", scenes + "Deep Template.json: object 'Shelf': template 'Deep': " + templates +
                              "Deep.json: nested deeper than 64 levels at children[0].children[0]"},
        // 50 instances of a template of 1111 objects: instances multiply.
        {"Template Bomb", scenes + "Template Bomb.json: object 'I45': more than 50000 objects, template instances "
                                   "counted in full"},
        {"Repeated Key", scenes + "Repeated Key.json: key 'position' appears twice in the object at objects[1]"},
        {"Ping Pong", scenes + "Ping Pong.json: object 'Table': template 'Ping': " + templates +
                          "Ping.json: object 'Ping/?': template 'Pong': " + templates +
                          "Pong.json: object 'Pong/?': template 'Ping': " + templates +
                          "Ping.json: template instances itself"},
    };
    for (const auto& c : cases) {
        // A new loader for each case, so that nothing read for one file can affect the next.
        engine::SceneFiles files(dir, w.types());
        try {
            files.loadScene(c.scene);
            ADD_FAILURE() << "accepted: " << c.scene;
        } catch (const engine::SceneError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.start)) << e.what() << "\n  expected it to start with\n"
                                                                    << c.start;
        }
    }
}

TEST_F(Scenes, MutualReferencesAreNoCycle) {
    engine::SceneFiles files(TESTS_ENGINE_CONTENT "/fuzz", w.types());
    // Uses its own loader because the scene lies in the fuzz folder, and hands the result to the
    // world directly, so no frame is needed before the lookups.
    w.replaceScene(files.loadScene("Mutual References"));
    SceneObject* a = w.findPath("A");
    SceneObject* b = w.findPath("B");
    ASSERT_TRUE(a && b);
    // A names B before B has been read, so references can be resolved only once both objects
    // exist. Pointing back is allowed here, unlike a template that contains itself.
    EXPECT_EQ(a->get<Probe>()->peer.get(), b->get<Probe>());
    EXPECT_EQ(b->get<Probe>()->peer.get(), a->get<Probe>());
}

// Compares the whole list, order included, and needs no scene to be loaded first.
TEST_F(Scenes, BuildListNamesTheFirstScene) { EXPECT_EQ(w.buildScenes(), (Lines{"First Room", "Second Room"})); }

}  // namespace
