/*
 * Checks what GUI drawing code leaves in the recorder. StatusLine draws one label whenever a GUI
 * pass calls its onGui, and the tests read the recorded labels after passes run by hand or by the
 * frame.
 */
#include "engine/describe.hpp"
#include "engine/ui/gui_recorder.hpp"
#include "tests/engine/ui/support.hpp"

namespace uitest {
namespace {

using engine::ui::GuiLabel;
using engine::ui::TextAlign;

// Draws a thin status line across the top of the screen, sized from the screen.
class StatusLine : public engine::Script {
    ENGINE_KIND(StatusLine)
protected:
    void onGui() override {
        auto& g = engine::ui::gui(world());
        int h = g.screenHeight();
        // Integer division drops fractions: at a height of 1080 the line is 2160 / 100 = 21 high
        // and its font 2160 / 50 = 43.
        g.label({0, 0, static_cast<float>(g.screenWidth()), static_cast<float>(h * 2 / 100)},
                "frame " + std::to_string(world().time().frameCount()),
                {h * 2 / 50, TextAlign::UpperLeft, {0, 0, 0.5f, 1}});
    }
};

}  // namespace
}  // namespace uitest

ENGINE_DEFINE_KIND(uitest::StatusLine)
void uitest::StatusLine::describe(engine::TypeBuilder<StatusLine>&) {}

namespace uitest {
namespace {

using Gui = UiWorld;

TEST_F(Gui, EachPassRecordsOnlyWhatItsScriptsDrew) {
    SceneObject& status = w.create("Status");
    status.add<StatusLine>();
    // A reference to the recorder's own list, so it shows the outcome of each later pass.
    const auto& labels = ui.gui().labels();
    frames(1);
    EXPECT_TRUE(labels.empty());  // headless frames skip the GUI pass unless asked

    ui.setScreenSize({1920, 1080});
    ui.guiPass();
    // The second pass replaces the first one's labels, leaving one and not two.
    ui.guiPass();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].rect, (Rect{0, 0, 1920, 21}));
    EXPECT_EQ(labels[0].text, "frame 1");
    EXPECT_EQ(labels[0].style.fontSize, 43);
    EXPECT_EQ(labels[0].style.color, (engine::Color{0, 0, 0.5f, 1}));

    ui.setRunGuiEachFrame(true);
    frames(2);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "frame 3");

    status.setActive(false);
    frames(1);
    EXPECT_TRUE(labels.empty());
}

TEST(GuiWithoutUi, AskingForTheRecorderFailsClearly) {
    engine::World w;
    EXPECT_THROW(engine::ui::gui(w), std::logic_error);
}

}  // namespace
}  // namespace uitest
