/*
 * Loads scenes from the test content and checks what becomes of controls wired in scene data.
 * Sound wiring must run its targets on a tap or a slide, a malformed field must stop the load with
 * a SceneError, and a well-formed target that cannot run is logged as an error while the load goes
 * on. The Recorder in the scene keeps the calls it received in order, and errors() gives the
 * logged messages.
 */
#include "engine/scene_file.hpp"
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Button;
using engine::ui::Canvas;
using engine::ui::Image;
using engine::ui::Label;
using engine::ui::Slider;
using nlohmann::json;

using Scenes = UiWorld;

TEST_F(Scenes, AButtonAndASliderWiredInTheSceneWork) {
    load("Settings");
    // The streamed part is evaluated only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(errors().empty()) << errors().front();
    auto& recorder = *at("Menu/Controller").get<Recorder>();
    auto& canvas = *at("Menu").get<Canvas>();
    EXPECT_EQ(canvas.sortingOrder, 3);
    EXPECT_EQ(canvas.referenceResolution, (Vec2{1280, 720}));
    EXPECT_EQ(at("Menu/Play").get<Image>()->color(), (engine::Color{1, 0.5f, 0, 1}));
    auto& caption = *at("Menu/Play/Caption").get<Label>();
    EXPECT_EQ(caption.text, "Play");
    EXPECT_EQ(caption.fontSize, 28);
    EXPECT_EQ(caption.alignment, engine::ui::TextAlign::MiddleCenter);
    auto& music = *at("Menu/Music").get<Slider>();
    EXPECT_FLOAT_EQ(music.value(), 0.8f);

    // The play button sits 100 units above the centre of the 1280x720 canvas.
    EXPECT_TRUE(ui.tapAt({640, 260}).acted());
    // One tap runs the button's targets in their wired order. The icon is wired as "./Icon", a
    // path relative to the button's own object, so it arrives as Menu/Play/Icon; a further target
    // then switches that icon off.
    EXPECT_EQ(recorder.calls, (Lines{"NoteText play", "NoteObject Menu/Play/Icon"}));
    EXPECT_FALSE(at("Menu/Play/Icon").activeSelf());

    recorder.calls.clear();
    // The slider starts at 0.8, so this slide is a real change. NoteFloat receives the new value,
    // while Note takes no argument.
    ASSERT_TRUE(ui.slide(&at("Menu/Music"), 0.25f));
    ASSERT_TRUE(ui.slide(&at("Menu/Music"), 0.25f));  // no change, no event
    EXPECT_EQ(recorder.calls, (Lines{"NoteFloat 0.25", "Note"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Scenes, CallTargetsReadBackInTheirSceneForm) {
    load("Settings");
    // Reading back must give the scene's own form: "./Icon" stays relative instead of becoming a
    // full path, and the argument of SetActive comes back as the number 0.
    const json expected = json::parse(R"([
        {"target": "Menu/Controller", "kind": "Recorder", "operation": "NoteText", "arg": "play"},
        {"target": "Menu/Controller", "kind": "Recorder", "operation": "NoteObject", "arg": {"object": "./Icon"}},
        {"target": "./Icon", "kind": "SceneObject", "operation": "SetActive", "arg": 0}])");
    Button& play = *at("Menu/Play").get<Button>();
    EXPECT_EQ(play.type().field("onClick")->get(play), expected);
    EXPECT_EQ(play.type().field("onClick")->typeName, "array of call target");
}

TEST_F(Scenes, MalformedFieldsFailTheLoadNamingFileObjectAndField) {
    // A loader of the test's own, sharing the world's registered types, lets the exception be
    // caught here and its message examined.
    engine::SceneFiles files(TESTS_UI_CONTENT, w.types());
    try {
        files.loadScene("Broken");
        FAIL() << "Broken loaded";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.json: object 'Menu/Quit': field 'Button.onClick': element 1: "
                                             "'operation' missing"),
                  std::string::npos)
            << e.what();
    }
    const std::pair<json, const char*> fields[] = {
        {json{{"onClick", json::array({{{"target", "A"}, {"kind", "K"}, {"operation", "O"}, {"arg", true}}})}},
         "'arg': expected a number, a string or {\"object\": path}, got boolean"},
        {json{{"onClick", json::array({{{"target", "A"}, {"kind", "K"}, {"operation", "O"}, {"when", 1}}})}},
         "unknown key 'when'"},
        {json{{"onClick", json::array({{{"target", ""}, {"kind", "K"}, {"operation", "O"}}})}},
         "'target': expected a non-empty string, got string"},
        {json{{"onClick", "Menu"}}, "expected an array, got string"},
    };
    // Each bad value is wrapped in the smallest scene that can hold it, one object with one
    // Button, so the error can come from that field alone.
    for (auto& [value, message] : fields) {
        json doc = {{"objects", {{{"name", "B"}, {"components", {{{"kind", "Button"}, {"fields", value}}}}}}}};
        try {
            files.parseScene(doc, "Inline", "Inline.json");
            // ADD_FAILURE records the fault and carries on with the remaining rows, where FAIL
            // would leave the test.
            ADD_FAILURE() << "accepted " << value.dump();
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    json alignment = {
        {"objects", {{{"name", "T"}, {"components", {{{"kind", "Label"}, {"fields", {{"alignment", "top"}}}}}}}}}};
    EXPECT_THROW(files.parseScene(alignment, "Inline", "Inline.json"), engine::SceneError);
}

TEST_F(Scenes, TargetsThatCannotRunAreReportedWhenTheSceneLoads) {
    load("Miswired");
    auto e = errors();
    // An ASSERT, because the lines below index three entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find("'Menu/Quit': Button.onClick target 0 (Recorder.Nothing on 'Menu')"), std::string::npos)
        << e[0];
    EXPECT_NE(e[1].find("no object 'Menu/Gone'"), std::string::npos) << e[1];
    // The mismatch is found by comparing the argument with the operation's parameter type at load,
    // before anyone presses the control.
    EXPECT_NE(e[2].find("Recorder.NoteInt takes an int, the target passes a string"), std::string::npos) << e[2];
}

}  // namespace
}  // namespace uitest
