/*
 * Checks which values a Slider accepts and who hears of a change. The fixture puts a Recorder on
 * Root and a slider on its child Volume, with one run-time listener that fills heard. Tests move
 * the value through setters, scene fields or ui.slide, then compare heard with the events expected
 * and recorder.calls with the scene targets that ran.
 */
#include <cmath>

#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::Slider;
using nlohmann::json;

// Members are initialised in the order they are declared, and each uses ones above it: the
// recorder and Volume need root, and the slider needs Volume. Reordering them would bind
// references through uninitialised ones.
struct Sliders : UiWorld {
    SceneObject& root = w.create("Root");
    Recorder& recorder = root.add<Recorder>();
    SceneObject& object = w.create("Volume", &root);
    Slider& slider = object.add<Slider>();
    std::vector<float> heard;

    Sliders() {
        slider.addListener([this](float v) { heard.push_back(v); });
    }
};

// Six calls give three events. The repeated 0.5, the 5 that clamps to the 1 already held, and the
// NaN add nothing.
TEST_F(Sliders, SetValueRaisesTheEventOnlyWhenTheClampedValueChanges) {
    slider.setValue(0.5f);
    slider.setValue(0.5f);
    slider.setValue(2);   // clamps to 1
    slider.setValue(5);   // still 1
    slider.setValue(-1);  // clamps to 0
    slider.setValue(std::nanf(""));
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1, 0}));
    slider.setValueWithoutNotify(0.3f);
    EXPECT_EQ(slider.value(), 0.3f);
    EXPECT_EQ(heard.size(), 3u);
}

// Whole numbers round to the nearest, so 3.4 gives 3 and 3.5 gives 4. A reversed range of 10 to 0
// still works as 0 to 10: 12 becomes 10 and 4 stays. An empty range of 2 to 2 gives 2 for 7.
TEST_F(Sliders, ValueKeepsToTheRangeAndWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float set, value;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 10, true, 3.4f, 3}, {0, 10, true, 3.5f, 4}, {10, 0, false, 12, 10},
        {10, 0, false, 4, 4},        {-1, 1, false, -5, -1}, {2, 2, false, 7, 2},
    };
    for (const Case& c : cases) {
        // One slider serves all rows, so the whole range is set before the value, which must fit
        // this row's limits and not the last one's.
        setField(slider, "minValue", c.min);
        setField(slider, "maxValue", c.max);
        setField(slider, "wholeNumbers", c.whole);
        slider.setValueWithoutNotify(c.set);
        EXPECT_EQ(slider.value(), c.value) << c.min << ".." << c.max << " set " << c.set;
    }
}

TEST_F(Sliders, SceneFieldOrderDoesNotClampAValueAgainstTheDefaultRange) {
    // The 7 lies above the maximum in force at this point and must survive until the maximum of 10
    // arrives, where it reads as 7 / 10 = 0.7.
    setField(slider, "value", 7);
    setField(slider, "maxValue", 10);
    EXPECT_EQ(slider.value(), 7);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.7f);
    setField(slider, "maxValue", 5);
    EXPECT_EQ(slider.type().field("value")->get(slider), 5);  // inspection shows the value in range
    EXPECT_TRUE(heard.empty());                               // values from the scene raise nothing
}

// The maximum of 0.5 pulls 0.8 down for good: widening to 10 does not bring it back and raises
// nothing. The minimum of 0.7 then pushes 0.5 up.
TEST_F(Sliders, ARangeChangeThatMovesTheValueRaisesTheEvent) {
    slider.setValue(0.8f);
    slider.setMaxValue(0.5f);
    slider.setMinValue(0);
    slider.setMaxValue(10);
    slider.setMinValue(0.7f);
    slider.setWholeNumbers(true);  // 0.7 rounds to 1
    EXPECT_EQ(heard, (std::vector<float>{0.8f, 0.5f, 0.7f, 1}));
}

TEST_F(Sliders, SceneTargetsGetTheValueAndStayWhenRunTimeListenersGo) {
    // A target without "arg" is passed the slider's value if its operation takes one, while
    // NoteText gets its own "own" instead.
    setField(slider, "onValueChanged",
             {{{"target", "Root"}, {"kind", "Recorder"}, {"operation", "NoteFloat"}},
              {{"target", "Root"}, {"kind", "Recorder"}, {"operation", "Note"}},
              {{"target", "Root"}, {"kind", "Recorder"}, {"operation", "NoteText"}, {"arg", "own"}}});
    std::vector<float> second;
    auto id = slider.addListener([&](float v) { second.push_back(v); });
    // The fixture's listener and the one just added; the three scene targets are not counted.
    ASSERT_EQ(slider.listenerCount(), 2u);

    ASSERT_TRUE(ui.slide(&object, 0.3f));
    EXPECT_EQ(recorder.calls, (Lines{"NoteFloat 0.3", "Note", "NoteText own"}));
    EXPECT_EQ(heard, std::vector<float>{0.3f});
    EXPECT_EQ(second, std::vector<float>{0.3f});

    slider.removeListener(id);
    slider.setValue(0.4f);
    EXPECT_EQ(heard, (std::vector<float>{0.3f, 0.4f}));
    EXPECT_EQ(second.size(), 1u);

    // This drops the fixture's listener too, so heard stays at two entries while the scene targets
    // still run.
    slider.removeAllListeners();
    recorder.calls.clear();
    slider.setValue(0.6f);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(recorder.calls, (Lines{"NoteFloat 0.6", "Note", "NoteText own"}));
}

TEST_F(Sliders, PlayerSlidesAreRefusedLikeClicksAndLeaveTheValue) {
    // Sets a known value without an event, so a refused slide that moved it or notified would show
    // below.
    slider.setValueWithoutNotify(0.2f);
    SceneObject& plain = w.create("Plain", &root);
    EXPECT_EQ(ui.slide(&plain, 1).error, "'Root/Plain' has no Slider");
    slider.setInteractable(false);
    EXPECT_EQ(ui.slide(&object, 1).error, "the Slider on 'Root/Volume' is not interactable");
    slider.setInteractable(true);
    slider.setEnabled(false);
    EXPECT_EQ(ui.slide(&object, 1).error, "the Slider on 'Root/Volume' is disabled");
    EXPECT_EQ(slider.value(), 0.2f);
    EXPECT_TRUE(heard.empty());
    slider.setEnabled(true);
    // The player's value is clamped like any other: 7 becomes 1, with one event.
    EXPECT_TRUE(ui.slide(&object, 7));
    EXPECT_EQ(heard, std::vector<float>{1});
}

}  // namespace
}  // namespace uitest
