/*
 * Registers the UI component kinds with a type registry. A new kind needs its header and a line in
 * registerKinds(); checkCallTarget() reports a kind it cannot find in the world's registry as
 * unknown.
 */
#include "engine/ui/kinds.hpp"

#include "engine/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/icon.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/turntable.hpp"

namespace engine::ui {

void registerKinds(TypeRegistry& types) {
    types.of<Canvas>();
    types.of<RectLayout>();
    types.of<Label>();
    types.of<Image>();
    types.of<Icon>();
    types.of<Button>();
    types.of<Slider>();
    types.of<Toggle>();
    types.of<Turntable>();
}

}  // namespace engine::ui
