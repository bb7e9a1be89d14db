/*
 * Draws the UI's elements and immediate labels onto the renderer's overlay. attachUi installs two
 * callbacks: one passes the renderer's size to the UI and runs its GUI pass, the other builds a
 * short-lived Painter and sends it the elements, then the GUI labels. Within an element images go
 * first, a plain slider or toggle look stands in when there is none, and icons and labels come on
 * top. Pictures fall back from turntable frame to file, then skin, then placeholder. detachUi puts
 * back the world's own GUI run and removes the overlay.
 */
#include "engine/render/ui_drawing.hpp"

#include <algorithm>
#include <string>

#include "engine/render/overlay.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/icon.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/picture_catalog.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/skin.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/turntable.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine::render {

namespace {

using ui::TextAlign;

constexpr int kDefaultGuiFontSize = 16;

ScreenRect screen(const ui::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// k scales the colour channels only; opacity changes just through alpha, so a darkened control
// stays as opaque as before.
Color times(Color c, float k, float alpha = 1) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

TextStyle styleFor(TextAlign a, int size, Color color) {
    TextStyle s;
    s.size = std::max(size, 1);
    s.color = color;
    // Relies on TextAlign counting row by row, three to a row: value 5 gives 5 / 3 = 1, Middle,
    // and 5 % 3 = 2, Right.
    int i = static_cast<int>(a);
    s.v = i / 3 == 0 ? VAlign::Top : i / 3 == 1 ? VAlign::Middle : VAlign::Bottom;
    s.h = i % 3 == 0 ? HAlign::Left : i % 3 == 1 ? HAlign::Center : HAlign::Right;
    return s;
}

struct Painter {
    ui::UiSystem& ui;
    Overlay& out;
    // Belongs to the caller, since a Painter lives for one overlay pass and the note must be
    // logged once across passes.
    bool& placeholderNoted;
    ui::Vec2 size;

    // The look of a control: dimmed when it cannot be used, darker while a finger holds it.
    Color controlTint(const SceneObject& o, const ui::Rect& r, Color c) {
        Component* control = ui::controlAt(o);
        if (!control) return c;
        bool usable = control->isActiveAndEnabled();
        if (auto* b = dynamic_cast<ui::Button*>(control)) usable = usable && b->interactable();
        if (auto* s = dynamic_cast<ui::Slider*>(control)) usable = usable && s->interactable();
        if (auto* t = dynamic_cast<ui::Toggle*>(control)) usable = usable && t->interactable();
        if (!usable) return times(c, 0.6f, 0.6f);
        return pressed(o, r) ? times(c, 0.7f) : c;
    }

    // A finger or the held mouse on this part of a usable button.
    bool pressed(const SceneObject& o, const ui::Rect& r) {
        auto* button = dynamic_cast<ui::Button*>(ui::controlAt(o));
        if (!button || !button->isActiveAndEnabled() || !button->interactable()) return false;
        const Input& in = ui.world().input();
        const ui::Rect area = ui::screenRectOf(button->object(), size);
        // The point must lie in the button's own rectangle and in this part, so a part sticking
        // out of the button does not look held there.
        auto holds = [&](ui::Vec2 p) { return area.contains(p) && r.contains(p); };
        bool held = in.isDown("mouse0") && holds({in.pointerX(), in.pointerY()});
        for (const auto& [id, f] : in.fingers()) held = held || holds({f.x, f.y});
        return held;
    }

    void image(const SceneObject& o, const ui::Image& img, const ui::Rect& r) {
        Color c = controlTint(o, r, img.color());
        // An image that is not of the filled kind counts as full. A share of 0.25 on a 200 pixel
        // wide rectangle shows its left 50 pixels.
        float fill = img.filled() ? img.fillAmount() : 1.0f;
        const std::string& name = img.shownPicture();
        if (name.empty()) {
            out.fill(screen({r.x, r.y, r.width * fill, r.height}), c);
            return;
        }
        const ui::Picture* pic = ui.pictures().find(name);
        const std::filesystem::path pictures = ui.world().config().contentDir / "pictures";
        if (pic && !pic->file.empty()) {
            const ui::TexturePart part = ui::shownPart(*pic, r.width, r.height);
            // A turning picture shows its frame; without frames, the still one.
            auto* turn = o.get<ui::Turntable>();
            if (turn && turn->isActiveAndEnabled() && turn->hasFrames(pictures, pic->file) &&
                out.picture(screen(r), pictures / ui::Turntable::frameFile(pic->file, turn->frame), c, fill, part))
                return;
            // When the file cannot be drawn, the picture's skin or icon is tried next, then the
            // placeholder.
            if (out.picture(screen(r), pictures / pic->file, c, fill, part)) return;
        }
        if (pic && (!pic->skin.empty() || !pic->icon.empty())) {
            skinned(o, *pic, {r.x, r.y, r.width * fill, r.height}, c);
            return;
        }
        if (!placeholderNoted) {
            placeholderNoted = true;
            ui.world().log().info("pictures with no file show as outlined placeholders (the first: '" + name +
                                  "' on '" + o.path() + "')");
        }
        placeholder({r.x, r.y, r.width * fill, r.height}, c, name);
    }

    // A picture drawn from the skin: its style's panel, then its icon, both in the image's
    // colour; a held button sinks a little (its tint darkens it already).
    void skinned(const SceneObject& o, const ui::Picture& pic, ui::Rect r, Color c) {
        float scale = ui::canvasScaleOf(o, size);
        if (const ui::SkinStyle* style = ui::findSkinStyle(pic.skin)) {
            // The shifted rectangle is used for the icon below as well, so panel and icon sink
            // together.
            if (style->pressable && pressed(o, r)) r.y += 2 * scale;
            // The image's colour tints the fill, but the edge takes only its alpha, so it fades
            // with the image and keeps its own colour.
            Color f = style->fill, e = style->edge;
            out.panel(screen(r), {f.r * c.r, f.g * c.g, f.b * c.b, f.a * c.a}, {e.r, e.g, e.b, e.a * c.a},
                      style->radius * scale);
        }
        if (pic.icon.empty()) return;
        // A wide button keeps its middle for the caption: the icon goes to its left end.
        if (!pic.skin.empty() && r.width >= 2.5f * r.height) r = {r.x + r.height * 0.15f, r.y, r.height, r.height};
        // A 200 by 60 skinned button is past the 2.5 ratio, so its icon box is 60 square, 9 pixels
        // in from the left, and the glyph is 36 pixels. Without a skin the glyph would be 57
        // pixels, centred in the whole rectangle.
        Color k = ui::iconColor(pic.icon);
        TextStyle st =
            styleFor(TextAlign::MiddleCenter,
                     static_cast<int>(std::lround(std::min(r.width, r.height) * (pic.skin.empty() ? 0.95f : 0.6f))),
                     {k.r * c.r, k.g * c.g, k.b * c.b, k.a * c.a});
        st.face = ui::FontFace::Icon;
        st.wrap = false;
        out.text(screen(r), ui::iconText(pic.icon), st);
    }

    // Art that does not exist yet: a dark panel outlined in the image's colour, named in
    // its corner, so a screen reads while its pictures are being drawn.
    void placeholder(const ui::Rect& r, Color c, const std::string& name) {
        out.fill(screen(r), times(c, 0.3f));
        // Four percent of the shorter side, held between 1 and 3 pixels: 50 gives 2, 100 gives 3.
        float b = std::clamp(std::min(r.width, r.height) * 0.04f, 1.0f, 3.0f);
        out.fill({r.x, r.y, r.width, b}, c);
        out.fill({r.x, r.y + r.height - b, r.width, b}, c);
        out.fill({r.x, r.y, b, r.height}, c);
        out.fill({r.x + r.width - b, r.y, b, r.height}, c);
        if (r.width < 48 || r.height < 16) return;
        TextStyle style = styleFor(TextAlign::UpperLeft, std::clamp(static_cast<int>(r.height * 0.18f), 9, 14),
                                   {c.r, c.g, c.b, c.a * 0.7f});
        style.wrap = false;
        out.text({r.x + b + 2, r.y + b + 1, r.width - 2 * b - 4, r.height - 2 * b - 2}, name, style);
    }

    // Controls with no image of their own still need to be seen and used.
    void sliderLook(const ui::Slider& s, const ui::Rect& r) {
        Color track{0.15f, 0.15f, 0.18f, 0.9f}, bar{0.85f, 0.85f, 0.9f, 1};
        float h = std::max(r.height * 0.3f, 2.0f);
        ui::Rect t{r.x, r.y + (r.height - h) / 2, r.width, h};
        out.fill(screen(t), track);
        float f = s.normalizedValue();
        out.fill(screen({t.x, t.y, t.width * f, t.height}), s.interactable() ? bar : times(bar, 0.6f, 0.6f));
        // The knob is a square as high as the rectangle, centred on the value: in 200 by 20 at one
        // half it starts at 90. At either end half of it reaches past the rectangle.
        float k = r.height;
        out.fill(screen({r.x + r.width * f - k / 2, r.y, k, k}), bar);
    }

    void toggleLook(const ui::Toggle& t, const ui::Rect& r) {
        float k = std::min(r.width, r.height);
        out.fill(screen({r.x, r.y, k, k}), {0.15f, 0.15f, 0.18f, 0.9f});
        // The mark's inset is a fifth of the box on every side, leaving three fifths.
        if (t.isOn()) out.fill(screen({r.x + k * 0.2f, r.y + k * 0.2f, k * 0.6f, k * 0.6f}), {0.9f, 0.9f, 0.95f, 1});
    }

    void label(const SceneObject& o, const ui::Label& l, const ui::Rect& r) {
        float scale = ui::canvasScaleOf(o, size);
        // Font sizes follow the canvas scale: 20 at a scale of 1.5 becomes 30 pixels.
        int px = static_cast<int>(std::lround(static_cast<float>(l.fontSize) * scale));
        TextStyle style = styleFor(l.alignment, px, l.color);
        style.face = l.face();
        out.text(screen(r), l.text, style);
    }

    void icon(const ui::Icon& i, const ui::Rect& r) {
        std::string glyph = ui::iconText(i.icon.name);
        // A name that yields no glyph draws nothing, not even a placeholder.
        if (glyph.empty()) return;
        TextStyle style = styleFor(
            TextAlign::MiddleCenter,
            static_cast<int>(std::lround(std::min(r.width, r.height) * std::clamp(i.scale, 0.05f, 2.0f))), i.color);
        style.face = ui::FontFace::Icon;
        style.wrap = false;
        out.text(screen(r), glyph, style);
    }

    void element(const ui::UiSystem::Element& e) {
        const SceneObject& o = *e.object;
        bool hasImage = false;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* img = dynamic_cast<const ui::Image*>(c.get())) {
                image(o, *img, e.screenRect);
                hasImage = true;
            }
        }
        if (!hasImage) {
            if (auto* s = o.get<ui::Slider>(); s && s->enabled()) sliderLook(*s, e.screenRect);
            if (auto* t = o.get<ui::Toggle>(); t && t->enabled()) toggleLook(*t, e.screenRect);
        }
        // A second pass over the components, so text and icons lie over the images whatever order
        // the components are in.
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* i = dynamic_cast<const ui::Icon*>(c.get())) icon(*i, e.screenRect);
            if (auto* l = dynamic_cast<const ui::Label*>(c.get())) label(o, *l, e.screenRect);
        }
    }

    void gui() {
        for (const ui::GuiLabel& g : ui.gui().labels()) {
            // GUI labels are sized in pixels with no canvas scale; zero or less takes the default.
            int px = g.style.fontSize > 0 ? g.style.fontSize : kDefaultGuiFontSize;
            out.text(screen(g.rect), g.text, styleFor(g.style.alignment, px, g.style.color));
        }
    }
};

}  // namespace

void attachUi(Renderer& renderer, ui::UiSystem& ui) {
    // Held by the callback through a shared pointer, so the flag outlives each Painter and starts
    // anew with each attach.
    auto noted = std::make_shared<bool>(false);
    // Both callbacks hold the UI by reference, so it must outlive them or be detached first.
    renderer.guiPass = [&renderer, &ui] {
        ui.setScreenSize({static_cast<float>(renderer.width()), static_cast<float>(renderer.height())});
        ui.guiPass();
    };
    renderer.drawOverlay = [&ui, noted](Overlay& out) {
        Painter p{ui, out, *noted, {out.screenWidth(), out.screenHeight()}};
        for (const auto& e : ui.elements(p.size)) p.element(e);
        p.gui();
    };
}

void detachUi(Renderer& renderer) {
    World& w = renderer.world();
    // Replacing both callbacks drops the references to the UI; the new one needs only the world.
    renderer.guiPass = [&w] { w.runGui(); };
    renderer.drawOverlay = nullptr;
}

}  // namespace engine::render
