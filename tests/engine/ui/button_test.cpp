/*
 * Follows a press from the UI to its effects: first the operations that scene data names by path,
 * kind and operation, then the listeners added in code. The fixture builds a small tree with one
 * button and a Recorder that notes the operations it receives. Tests write targets with setField,
 * press through ui.click or invoke, and compare the recorded calls and logged errors. A click
 * stands for the player and can be refused with a reason, while invoke goes past the interactable
 * check.
 */
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Button;
using engine::ui::Toggle;
using nlohmann::json;

struct Buttons : UiWorld {
    // The references are filled in declaration order, so each object has to stand after the one it
    // takes as parent. The button ends up at Root/Holder/Btn, two levels below the Recorder.
    SceneObject& root = w.create("Root");
    Recorder& recorder = root.add<Recorder>();
    SceneObject& other = w.create("Other", &root);
    SceneObject& holder = w.create("Holder", &root);
    SceneObject& target = w.create("Btn", &holder);
    Button& btn = target.add<Button>();

    // Leaves out "arg" entirely, which is how a target says that it passes nothing.
    static json call(const std::string& path, const std::string& op) {
        // Each inner pair starts with a string, which makes nlohmann::json read the braces as an
        // object and not as an array.
        return {{"target", path}, {"kind", "Recorder"}, {"operation", op}};
    }
    static json call(const std::string& path, const std::string& op, json arg) {
        json j = call(path, op);
        j["arg"] = std::move(arg);
        return j;
    }
};

TEST_F(Buttons, ClickCallsTheOperationByNameWithItsArgument) {
    struct Case {
        const char* name;
        json target;
        const char* call;
    };
    // Numbers convert where nothing is lost: 2.0 is accepted as the int 2, and 3 as a float.
    // Relative paths start at the button, so from Root/Holder/Btn "../.." is Root and
    // "../../Other" is Root/Other.
    const Case cases[] = {
        {"no argument", call("Root", "Note"), "Note"},
        {"int", call("Root", "NoteInt", 7), "NoteInt 7"},
        {"whole float to int", call("Root", "NoteInt", 2.0), "NoteInt 2"},
        {"float", call("Root", "NoteFloat", 2.5), "NoteFloat 2.5"},
        {"int to float", call("Root", "NoteFloat", 3), "NoteFloat 3"},
        {"string", call("Root", "NoteText", "9"), "NoteText 9"},
        {"object", call("Root", "NoteObject", {{"object", "Root/Other"}}), "NoteObject Root/Other"},
        {"relative object", call("Root", "NoteObject", {{"object", "../../Other"}}), "NoteObject Root/Other"},
        {"object operation without one", call("Root", "NoteObject"), "NoteObject none"},
        {"target relative to the button", call("../..", "Note"), "Note"},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        // Writing the field replaces the whole list, so targets of earlier cases don't pile up.
        // json::array makes it clear that a list with one element is meant, which bare braces
        // would leave open.
        setField(btn, "onClick", json::array({c.target}));
        ASSERT_TRUE(ui.click(&target)) << c.name;
        EXPECT_EQ(recorder.calls, Lines{c.call}) << c.name;
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(Buttons, SceneTargetsRunInOrderThenListenersAndOnlyListenersCanBeRemoved) {
    setField(btn, "onClick",
             {call("Root", "Note"),
              {{"target", "Root/Other"}, {"kind", "SceneObject"}, {"operation", "SetActive"}, {"arg", 0}}});
    Lines heard;
    auto first = btn.addListener([&] { heard.push_back("first"); });
    // Reads the state of Other at the moment it is called. Seeing 0 shows that the SetActive
    // target had already run.
    btn.addListener([&] { heard.push_back("second, saw other " + std::to_string(other.activeSelf())); });

    ASSERT_TRUE(ui.click(&target));
    EXPECT_EQ(recorder.calls, Lines{"Note"});
    EXPECT_EQ(heard, (Lines{"first", "second, saw other 0"}));

    EXPECT_TRUE(btn.removeListener(first));
    // The id was used up by the first removal, and a second one reports false.
    EXPECT_FALSE(btn.removeListener(first));
    heard.clear();
    btn.invoke();
    EXPECT_EQ(heard, Lines{"second, saw other 0"});

    btn.removeAllListeners();
    heard.clear();
    btn.invoke();
    EXPECT_TRUE(heard.empty());
    // One click and two invokes make three notes.
    EXPECT_EQ(recorder.calls, (Lines{"Note", "Note", "Note"}));  // the scene's target stays
}

TEST_F(Buttons, AListenerRemovedWhileTheClickRunsIsNotCalled) {
    Lines heard;
    // Declared ahead of the listeners because the first one captures it by reference, while its
    // value is known only once the second has been added.
    Button::ListenerId second = 0;
    btn.addListener([&] {
        heard.push_back("first");
        // A removal during the run counts at once, whereas the listener added on the next line
        // waits for the following press.
        btn.removeListener(second);
        btn.addListener([&] { heard.push_back("added"); });
    });
    second = btn.addListener([&] { heard.push_back("second"); });
    btn.invoke();
    EXPECT_EQ(heard, Lines{"first"});
    heard.clear();
    btn.invoke();
    // The second press also adds another "added" listener, but that one too would be heard only
    // from the press after, so the word appears once.
    EXPECT_EQ(heard, (Lines{"first", "added"}));
}

TEST_F(Buttons, BrokenTargetsAreReportedAtCreationAndAtTheClickWithoutStoppingTheRest) {
    SceneObject& late = w.create("Late", &root);
    // Kept inactive while the targets are written, so that the check on creation finds them in
    // place.
    late.setActive(false);
    auto& lateBtn = late.add<Button>();
    setField(lateBtn, "onClick",
             {call("Root", "Nothing"),
              call("Root/Gone", "Note"),
              call("Root", "NoteInt", "x"),
              call("Root", "NoteInt", 2.5),
              {{"target", "Root"}, {"kind", "Ghost"}, {"operation", "Boo"}},
              call("Root", "Note")});
    late.setActive(true);  // creation checks the targets
    const Lines created = {
        "object 'Root/Late': Button.onClick target 0 (Recorder.Nothing on 'Root'): unknown operation Recorder.Nothing",
        "object 'Root/Late': Button.onClick target 1 (Recorder.Note on 'Root/Gone'): no object 'Root/Gone'",
        "object 'Root/Late': Button.onClick target 2 (Recorder.NoteInt on 'Root'): Recorder.NoteInt takes an int, "
        "the target passes a string",
        "object 'Root/Late': Button.onClick target 3 (Recorder.NoteInt on 'Root'): Recorder.NoteInt takes an int, "
        "the target passes a float",
        "object 'Root/Late': Button.onClick target 4 (Ghost.Boo on 'Root'): unknown component kind 'Ghost'",
    };
    // Five of the six targets are broken, each in its own way; the last is valid and leaves no
    // line.
    EXPECT_EQ(errors(), created);

    logs.clear();
    ASSERT_TRUE(ui.click(&late));
    EXPECT_EQ(recorder.calls, Lines{"Note"});
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(errors().size(), 5u);
    EXPECT_EQ(errors()[1], created[1]);
    // The same mismatch is worded differently at the click, where the operation itself turns the
    // value down.
    EXPECT_NE(errors()[2].find("Recorder.NoteInt takes an int, got a string"), std::string::npos) << errors()[2];
    // Creation complained about an unknown kind; the click looks for the component on Root and
    // reports that there is none.
    EXPECT_EQ(errors()[4], "object 'Root/Late': Button.onClick target 4 (Ghost.Boo on 'Root'): 'Root' has no Ghost");
}

TEST_F(Buttons, PlayerClicksAreRefusedWithTheReason) {
    setField(btn, "onClick", json::array({call("Root", "Note")}));
    SceneObject& plain = w.create("Plain", &root);
    SceneObject& hidden = w.create("Hidden", &root);
    SceneObject& hiddenBtn = w.create("Btn", &hidden);
    hiddenBtn.add<Button>();
    // Switching off the parent is enough: the button below was never switched off itself, yet
    // counts as not active.
    hidden.setActive(false);
    SceneObject& off = w.create("Off", &root);
    off.add<Button>().setEnabled(false);
    SceneObject& locked = w.create("Locked", &root);
    locked.add<Button>().setInteractable(false);
    SceneObject& doomed = w.create("Doomed", &root);
    doomed.add<Button>();
    // No frame runs between this and the click, so the object is still there, marked for
    // destruction.
    w.destroy(doomed);

    struct Case {
        SceneObject* object;
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, "no object"},
        {&plain, "'Root/Plain' has no Button"},
        {&hiddenBtn, "'Root/Hidden/Btn' is not active"},
        {&off, "the Button on 'Root/Off' is disabled"},
        {&locked, "the Button on 'Root/Locked' is not interactable"},
        {&doomed, "'Root/Doomed' is being destroyed"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui.click(c.object).error, c.reason);
    EXPECT_TRUE(recorder.calls.empty());

    btn.setInteractable(false);
    EXPECT_FALSE(ui.click(&target));
    btn.invoke();  // code may still press it
    EXPECT_EQ(recorder.calls, Lines{"Note"});
}

TEST_F(Buttons, TogglesFlipOnClickAndRaiseTheirStateOnlyOnChange) {
    SceneObject& o = w.create("Sound", &root);
    auto& toggle = o.add<Toggle>();
    // Neither target carries an argument. NoteInt receives the toggle's new state as 1 or 0, and
    // Note, which takes none, is simply called.
    setField(toggle, "onValueChanged", {call("Root", "NoteInt"), call("Root", "Note")});
    std::vector<bool> heard;
    toggle.addListener([&](bool on) { heard.push_back(on); });

    ASSERT_TRUE(ui.click(&o));
    EXPECT_TRUE(toggle.isOn());
    // Already on after the click, so nothing is raised.
    toggle.setIsOn(true);
    toggle.SetIsOn(0);
    // Two changes, on by the click and off by SetIsOn(0), each run both targets in order.
    EXPECT_EQ(recorder.calls, (Lines{"NoteInt 1", "Note", "NoteInt 0", "Note"}));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace uitest
