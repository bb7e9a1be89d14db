#pragma once

namespace engine {
class TypeRegistry;
}

namespace engine::ui {

// Canvas, RectLayout, Label, Image, Button, Slider, Toggle: the kinds scene files may name.
void registerKinds(TypeRegistry& types);

}  // namespace engine::ui
