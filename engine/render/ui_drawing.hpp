#pragma once
// Draws the UI model: every canvas by sorting order (laid out for the window's size and
// scaled from its reference resolution), images with their colour and fill amount, icons,
// labels in their face, buttons looking pressed while held and dimmed when not interactable;
// then the immediate-mode GUI labels on top. Taps in the window go to the UI system.

namespace engine::ui {
class UiSystem;
}

namespace engine::render {

class Renderer;

// From now on the renderer's GUI pass is the UI system's (recorded for the window's size)
// and its 2D layer draws the UI. Both must live until detachUi() or the renderer's end.
void attachUi(Renderer& renderer, ui::UiSystem& ui);
void detachUi(Renderer& renderer);

}  // namespace engine::render
