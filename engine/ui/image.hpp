#pragma once
// An image showing a named picture (content/pictures/catalog.json). Code may lay an
// override picture over the base one: the base stays assigned and shows again once the
// override is cleared. A filled image draws only fillAmount (0 to 1) of itself, from the
// left, for progress and stat bars.
//
// Scene fields: sprite, overrideSprite ("" for none), color, filled, fillAmount (clamped
// to 0..1), raycastTarget (true: the image takes taps, so it blocks what lies below).
// Operation by name: SetNativeSize.

#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine::ui {

class Image : public Component {
    ENGINE_KIND(Image)
public:
    const std::string& picture() const { return picture_; }
    void setPicture(std::string name) { picture_ = std::move(name); }
    const std::string& overridePicture() const { return override_; }
    void setOverridePicture(std::string name) { override_ = std::move(name); }
    void clearOverridePicture() { override_.clear(); }
    // The override when one is set, else the base picture.
    const std::string& shownPicture() const { return override_.empty() ? picture_ : override_; }

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    bool filled() const { return filled_; }
    void setFilled(bool on) { filled_ = on; }
    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; not-a-number reads as empty.
    void setFillAmount(float amount);

    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    // Resizes the image's RectLayout to the natural pixel size of the shown picture (its
    // anchors close on anchorMin so the size is exact). False, with an error logged, when
    // there is no picture, no catalog entry for it or no RectLayout.
    bool setNativeSize();
    void SetNativeSize() { setNativeSize(); }

private:
    std::string picture_;
    std::string override_;
    Color color_{};
    bool filled_ = false;
    float fillAmount_ = 1;
    bool raycastTarget_ = true;
};

}  // namespace engine::ui
