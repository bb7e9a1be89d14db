#pragma once
// A text label. Numbers shown to players go through setNumber, the one number text form.
//
// Scene fields: text, fontSize, color ([r, g, b, a]), alignment ("upperLeft" ...),
// raycastTarget (false: taps pass through text to what lies below).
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

    void SetText(std::string t) { text = std::move(t); }
    // The number in the players' number text form (engine/ui/number_text.hpp).
    void setNumber(double v);
};

}  // namespace engine::ui
