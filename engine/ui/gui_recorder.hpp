#pragma once
// The immediate-mode GUI: scripts draw from their onGui() step, every GUI pass anew.
// Nothing is drawn here; the recorder keeps what the last pass asked for, so the windowed
// build can draw it and headless runs can inspect it.
//
//   void FrameRate::onGui() {
//       auto& g = engine::ui::gui(world());
//       g.label({0, 0, float(g.screenWidth()), float(g.screenHeight() * 2 / 100)}, text, style);
//   }

#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {
class World;
}

namespace engine::ui {

struct GuiStyle {
    int fontSize = 0;  // 0: the renderer's default size
    TextAlign alignment = TextAlign::UpperLeft;
    Color color{};
};

struct GuiLabel {
    Rect rect;  // screen pixels
    std::string text;
    GuiStyle style;
};

class GuiRecorder {
public:
    // A new pass on a screen of that size: what the last pass drew is forgotten.
    void begin(Vec2 screenSize);
    void label(Rect rect, std::string text, const GuiStyle& style = {});

    const std::vector<GuiLabel>& labels() const { return labels_; }
    Vec2 screenSize() const { return screen_; }
    int screenWidth() const { return static_cast<int>(screen_.x); }
    int screenHeight() const { return static_cast<int>(screen_.y); }

private:
    Vec2 screen_{};
    std::vector<GuiLabel> labels_;
};

// The world's recorder (its UiSystem's); throws std::logic_error when the world has none.
GuiRecorder& gui(World& world);

}  // namespace engine::ui
