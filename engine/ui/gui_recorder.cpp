/*
 * Keeps the labels recorded since the last begin() with their screen size, and finds the recorder
 * among the world's services.
 */
#include "engine/ui/gui_recorder.hpp"

#include "engine/world.hpp"

namespace engine::ui {

void GuiRecorder::begin(Vec2 screenSize) {
    screen_ = screenSize;
    labels_.clear();
}

void GuiRecorder::label(Rect rect, std::string text, const GuiStyle& style) {
    labels_.push_back({rect, std::move(text), style});
}

GuiRecorder& gui(World& world) { return world.services().get<GuiRecorder>(); }

}  // namespace engine::ui
