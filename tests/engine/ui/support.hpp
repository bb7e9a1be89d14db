#pragma once
// A world on the UI test content with a UiSystem, a Recorder kind that notes every
// operation called on it, and helpers that lay out UI in plain pixels.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"

namespace uitest {

using engine::SceneObject;
using engine::ui::Rect;
using engine::ui::Vec2;
using Lines = std::vector<std::string>;

// Notes "Op arg" for each call, so a test sees what a control ran and with what.
class Recorder : public engine::Script {
    ENGINE_KIND(Recorder)
public:
    Lines calls;
    void Note() { calls.push_back("Note"); }
    void NoteInt(int v) { calls.push_back("NoteInt " + std::to_string(v)); }
    void NoteFloat(float v);
    void NoteText(std::string s) { calls.push_back("NoteText " + s); }
    void NoteObject(SceneObject* o) { calls.push_back("NoteObject " + (o ? o->path() : std::string("none"))); }
};

struct UiWorld : ::testing::Test {
    engine::World w{engine::WorldConfig{TESTS_UI_CONTENT, 7}};
    engine::LogCapture logs{w.log()};
    engine::ui::UiSystem ui{w};

    UiWorld() { w.types().of<Recorder>(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) w.frame(1.0 / 50);
    }
    void load(const std::string& scene) {
        w.loadScene(scene);
        frames(1);
    }
    SceneObject& at(const std::string& path) {
        SceneObject* o = w.findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A canvas whose units are screen pixels.
    SceneObject& canvas(const std::string& name, int sortingOrder = 0);
    // An object whose rectangle is `r` inside its parent's, measured from the parent's top-left.
    SceneObject& box(SceneObject& parent, const std::string& name, Rect r);
    engine::ui::Button& button(SceneObject& parent, const std::string& name, Rect r);
    // Sets a described field from its scene-file form, as a scene load would.
    void setField(engine::Component& c, const std::string& field, const nlohmann::json& value);
    std::vector<std::string> errors() const;
};

}  // namespace uitest
