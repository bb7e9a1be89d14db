#pragma once
// A text label. Numbers shown to players go through setNumber, the one number text form.
//
// Scene fields: text, fontSize, color ([r, g, b, a]), alignment ("upperLeft" ...),
// raycastTarget (false: taps pass through text to what lies below), font ("auto", "text",
// "display"). Auto draws a control's caption, a number or a title in capitals in the
// display face and any other text, sentences above all, in the text face.
//
// fontSize is in canvas units, like every length under a canvas: the canvas's scaler
// turns them into pixels for the device, so a size holds on every phone.
// Operation by name: SetText(string).

#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::ui {

class Label : public Component {
    ENGINE_KIND(Label)
public:
    std::string text;
    int fontSize = 14;
    Color color{};
    TextAlign alignment = TextAlign::UpperLeft;
    bool raycastTarget = false;
    FontFace font = FontFace::Auto;

    // The face this label is drawn in (Auto resolved).
    FontFace face() const;

    void SetText(std::string t) { text = std::move(t); }
    // The number in the players' number text form (engine/ui/number_text.hpp).
    void setNumber(double v);
};

}  // namespace engine::ui
