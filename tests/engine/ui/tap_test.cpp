#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Button;
using engine::ui::Canvas;
using engine::ui::Image;
using engine::ui::Label;
using engine::ui::RectLayout;
using engine::ui::Slider;

// Front (order 5) is created before Back (order 0) yet draws above it.
struct Taps : UiWorld {
    SceneObject& front = canvas("Front", 5);
    SceneObject& back = canvas("Back", 0);
    SceneObject& overlay = canvas("Overlay", 10);
    Lines clicked;

    Button& listen(Button& b) {
        std::string name = b.object().name();
        b.addListener([this, name] { clicked.push_back(name); });
        return b;
    }

    Taps() {
        listen(button(front, "B", {100, 0, 200, 100}));
        listen(button(back, "A", {0, 0, 200, 100}));
        listen(button(back, "C", {0, 200, 100, 100}));
        listen(button(back, "D", {50, 200, 100, 100}));
        Button& e = listen(button(back, "E", {400, 0, 200, 100}));
        box(e.object(), "Glow", {0, 0, 50, 50}).add<Image>();  // takes taps, hands them to E
        auto& caption = box(e.object(), "Caption", {0, 0, 200, 100}).add<Label>();
        caption.text = "Go";
        listen(button(back, "U", {700, 0, 100, 100}));
        listen(button(back, "L", {700, 0, 100, 100})).setInteractable(false);
        box(back, "Volume", {0, 400, 200, 20}).add<Slider>();

        SceneObject& block = w.create("Block", &overlay);  // the full-screen input block panel
        auto& l = block.add<RectLayout>();
        l.anchorMin = {0, 0};
        l.anchorMax = {1, 1};
        l.sizeDelta = {0, 0};
        block.add<Image>();
        block.setActive(false);
    }

    // What a tap did: the name of the control that acted, else why nothing did.
    std::string tap(Vec2 p) {
        clicked.clear();
        auto r = ui.tapAt(p);
        if (!r.acted()) {
            EXPECT_TRUE(clicked.empty());
            return r.reason;
        }
        return clicked.empty() ? r.control->object().name() : clicked.front();
    }
};

TEST_F(Taps, GoToTheTopMostInteractableControlUnderThePoint) {
    struct Case {
        Vec2 point;
        const char* outcome;
    };
    const Case cases[] = {
        {{50, 50}, "A"},
        {{150, 50}, "B"},  // higher sorting order beats hierarchy order
        {{75, 250}, "D"},  // the later sibling lies on top
        {{25, 250}, "C"},
        {{420, 20}, "E"},                                           // a picture on the button hands the tap to it
        {{550, 80}, "E"},                                           // text without raycastTarget lets the tap through
        {{750, 50}, "the Button on 'Back/L' is not interactable"},  // covers U and swallows the tap
        {{1000, 600}, "nothing takes taps at (1000, 600)"},
        {{400, 50}, "E"},                                // left and top edges belong to a rectangle,
        {{300, 50}, "nothing takes taps at (300, 50)"},  // right and bottom ones do not
    };
    for (const Case& c : cases) EXPECT_EQ(tap(c.point), c.outcome) << c.point.x << ", " << c.point.y;
}

TEST_F(Taps, ACoveringBlockPanelSwallowsTapsAndRefusesClicks) {
    SceneObject& block = at("Overlay/Block");
    block.setActive(true);
    EXPECT_EQ(tap({500, 50}), "the tap is caught by 'Overlay/Block'");
    EXPECT_EQ(ui.click(&at("Back/E")).error, "'Back/E' is covered by 'Overlay/Block'");
    EXPECT_TRUE(clicked.empty());

    block.get<Image>()->setRaycastTarget(false);  // seen, but not in the way
    EXPECT_EQ(tap({500, 50}), "E");
    block.setActive(false);
    clicked.clear();
    EXPECT_TRUE(ui.click(&at("Back/E")));
    EXPECT_EQ(clicked, Lines{"E"});
}

TEST_F(Taps, ClicksAreRefusedUnderASiblingAndOnADisabledCanvas) {
    EXPECT_EQ(ui.click(&at("Back/C")).error, "'Back/C' is covered by 'Back/D'");
    EXPECT_EQ(ui.click(&at("Back/A")).error, "'Back/A' is covered by 'Front/B'");
    front.get<Canvas>()->setEnabled(false);
    EXPECT_EQ(tap({150, 50}), "A");
    EXPECT_EQ(ui.click(&at("Front/B")).error, "'Front/B' is not shown (its canvas is disabled)");
    EXPECT_TRUE(ui.click(&at("Back/E")));  // its own pictures do not cover it
}

TEST_F(Taps, EqualSortingOrdersKeepHierarchyOrder) {
    SceneObject& late = canvas("Late", 0);
    listen(button(late, "Z", {0, 0, 50, 50}));
    EXPECT_EQ(tap({10, 10}), "Z");
    late.get<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(tap({10, 10}), "A");
}

TEST_F(Taps, ATapOnASliderMovesItToThePointFromLeftToRight) {
    auto& slider = *at("Back/Volume").get<Slider>();
    slider.setMaxValue(10);
    std::vector<float> heard;
    slider.addListener([&](float v) { heard.push_back(v); });
    EXPECT_TRUE(ui.tapAt({50, 410}).acted());
    EXPECT_TRUE(ui.tapAt({199.5f, 410}).acted());
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0], 2.5f);
    EXPECT_FLOAT_EQ(heard[1], 9.975f);
}

// A control smaller than a thumb (48 dp: 96 pixels on this 1280 x 720 screen) still takes
// a tap beside it, the nearer of two first, but never through whatever lies over it.
TEST_F(Taps, SmallControlsTakeTapsWithinTheirTouchTarget) {
    SceneObject& small = canvas("Small", 20);
    listen(button(small, "P", {1000, 500, 40, 40}));  // centre (1020, 520): target 972..1068
    listen(button(small, "Q", {1080, 500, 40, 40}));  // centre (1100, 520): target 1052..1148
    struct Case {
        Vec2 point;
        const char* outcome;
    };
    const Case cases[] = {
        {{1020, 520}, "P"},
        {{975, 520}, "P"},   // beside it, inside its target
        {{1020, 475}, "P"},  // above it
        {{1058, 520}, "P"},  // in both targets: P's centre is nearer
        {{1062, 520}, "Q"},
        {{965, 520}, "nothing takes taps at (965, 520)"},  // beyond the target
        {{1020, 570}, "nothing takes taps at (1020, 570)"},
    };
    for (const Case& c : cases) EXPECT_EQ(tap(c.point), c.outcome) << c.point.x << ", " << c.point.y;

    // A panel drawn over the buttons' surroundings takes the tap there; one below them does not.
    SceneObject& over = canvas("Over", 30);
    box(over, "Sheet", {900, 400, 60, 200}).add<Image>();  // covers x 900..960 only
    EXPECT_EQ(tap({975, 520}), "P");
    box(over, "Wide Sheet", {960, 540, 200, 100}).add<Image>();
    EXPECT_EQ(tap({1020, 560}), "the tap is caught by 'Over/Wide Sheet'");
    SceneObject& under = canvas("Under", 15);
    box(under, "Backdrop", {0, 0, 1280, 720}).add<Image>();
    EXPECT_EQ(tap({975, 520}), "P");
    EXPECT_EQ(tap({600, 300}), "the tap is caught by 'Under/Backdrop'");
}

TEST_F(Taps, ScreenPointsAreScaledToCanvasUnits) {
    SceneObject& hud = w.create("Hud");
    auto& c = hud.add<Canvas>();
    c.referenceResolution = {640, 360};
    c.sortingOrder = 20;
    listen(button(hud, "Fire", {0, 300, 100, 50}));
    // The 1280x720 screen is twice the reference: the button spans (0, 600) to (200, 700).
    EXPECT_EQ(tap({150, 650}), "Fire");
    EXPECT_FALSE(ui.tapAt({150, 650}, {640, 360}).acted());
    ui.setScreenSize({640, 360});
    EXPECT_EQ(tap({50, 310}), "Fire");
}

}  // namespace
}  // namespace uitest
