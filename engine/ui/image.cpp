/*
 * Describes the Image component to scenes and holds its two methods with rules of their own:
 * limiting the fill amount and resizing the layout to the shown picture.
 */
#include "engine/ui/image.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/codecs.hpp"
#include "engine/ui/picture_catalog.hpp"
#include "engine/ui/rect_layout.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Image)
void Image::describe(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::picture_)
        .field("overrideSprite", &Image::override_)
        .field("color", &Image::color_)
        .field("filled", &Image::filled_)
        .field("raycastTarget", &Image::raycastTarget_)
        .operation("SetNativeSize", &Image::SetNativeSize);
    // Goes through the setter, so scene values are clamped too; the fields above write straight to
    // their members.
    property<Image, float>(t, "fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

// NaN is caught first because its comparisons are all false and std::clamp would hand it back.
void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0 : std::clamp(amount, 0.0f, 1.0f); }

bool Image::setNativeSize() {
    auto fail = [&](const std::string& why) {
        world().log().error("object '" + object().path() + "': Image.SetNativeSize: " + why);
        return false;
    };
    // The override decides the size when one is set, not the base picture.
    const std::string& name = shownPicture();
    if (name.empty()) return fail("no picture shown");
    auto* catalog = world().services().find<PictureCatalog>();
    const Picture* pic = catalog ? catalog->find(name) : nullptr;
    if (!pic) return fail("picture '" + name + "' is not in the picture catalog");
    auto* layout = object().get<RectLayout>();
    if (!layout) return fail("no RectLayout to resize");
    // Reached only after each lookup has succeeded, so a failed call leaves the layout untouched.
    layout->anchorMax = layout->anchorMin;
    layout->sizeDelta = {static_cast<float>(pic->width), static_cast<float>(pic->height)};
    return true;
}

}  // namespace engine::ui
