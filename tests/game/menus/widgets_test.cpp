// The widgets every menu screen shares, on the shipped screens.

#include <algorithm>

#include "engine/scene_file.hpp"
#include "game/menus/menu_screen.hpp"
#include "tests/game/menus/menu_kit.hpp"

namespace menutest {
namespace {

using platform::AnalyticsEvent;

const std::string kBars = "Canvas/Top Bar/Energy/Bars";
const std::string kSettingsButton = "Canvas/Top Bar/Settings Button";
const std::string kMusicSlider = "Canvas/Settings Panel/Window/Music Slider";
const std::string kSoundSlider = "Canvas/Settings Panel/Window/Sound Slider";
const std::string kMusicIcon = "Canvas/Settings Panel/Window/Music Icon";
const std::string kSoundIcon = "Canvas/Settings Panel/Window/Sound Icon";

// The bar keeps its ten segments and switches them on or off, so the lit ones are found by their
// active flag and not by the number of children.
int litSegments(MenuKit& k) {
    int lit = 0;
    for (auto* seg : k.at(kBars).children()) lit += seg->activeSelf() ? 1 : 0;
    return lit;
}

// A wrong path or operation in a layout shows up as an error line at load.
TEST(MenuWidgets, EveryShippedScreenLoadsCleanly) {
    for (const char* scene : {"Main Menu", "Character Selection", "Level Selection", "Weapon Selection"}) {
        // A new kit for each scene keeps one screen's errors and saved values out of the next
        // one's check.
        MenuKit k;
        k.open(scene);
        // Runs long enough for the loading screen to be gone, which is checked below.
        k.advance(2);
        EXPECT_EQ(k.world.sceneName(), scene);
        auto errors = k.errors();
        // Only a line that matches exactly is removed, so any other error still fails the
        // comparison.
        std::erase(errors, "New level unlocked 1");  // the map's first visit says so, at error level
        EXPECT_EQ(errors, std::vector<std::string>{}) << scene;
        EXPECT_FALSE(k.loadingShown());
    }
}

// The lit segments and the text are limited differently: 12 units light ten segments but still
// read "12/10", while -3 lights none and reads "0/10".
TEST(MenuWidgets, EnergyBarLightsOneSegmentPerUnit) {
    struct Case {
        int energy;
        int lit;
        const char* text;
    };
    // Above the ten segments the bar is simply full; a count below nothing reads as none.
    const Case cases[] = {{0, 0, "0/10"}, {10, 10, "10/10"}, {3, 3, "3/10"}, {12, 10, "12/10"}, {-3, 0, "0/10"}};
    for (const Case& c : cases) {
        MenuKit k;
        k.store.setInt("TotalEnergy", c.energy);
        k.open("Character Selection");
        EXPECT_EQ(litSegments(k), c.lit) << c.energy;
        EXPECT_EQ(k.text("Canvas/Top Bar/Energy/Energy Text"), c.text);
        // With 12 units stored the bar must not have grown extra segments.
        EXPECT_EQ(k.at(kBars).childCount(), 10);
    }
}

// Opens the level map with the settings panel up, so both sliders already show the starting
// levels, 0.8 for music and 0.5 for sound, when a test begins.
struct Sliders : ::testing::Test {
    MenuKit k;
    Sliders() {
        k.open("Level Selection");
        k.click(kSettingsButton);
    }
    // Googletest's ASSERT macros leave the function with a plain return, so this must stay void. A
    // failure ends this helper only; the test that called it goes on.
    void slide(const std::string& path, float v) {
        auto r = k.ui.slide(&k.at(path), v);
        ASSERT_TRUE(r.ok()) << r.error;
    }
    std::string icon(const std::string& path) { return k.get<engine::ui::Image>(path).picture(); }
};

// Both sliders set the same listener volume, so the last one moved wins. Music at 0.3 and then
// sound at 0.9 gives 0.9; moving music to 0.6 then gives 0.6, although the sound level is still
// 0.9. Each icon and each level in the manager belongs to its own slider alone.
TEST_F(Sliders, EachIconFollowsItsOwnLevelAndTheLastSliderDecidesTheVolume) {
    slide(kMusicSlider, 0.3f);
    slide(kSoundSlider, 0.9f);
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.9f);
    EXPECT_FLOAT_EQ(k.manager().musicIntensity, 0.3f);
    EXPECT_FLOAT_EQ(k.manager().soundIntensity, 0.9f);
    EXPECT_EQ(icon(kMusicIcon), "musicOn");
    EXPECT_EQ(icon(kSoundIcon), "soundOn");

    slide(kMusicSlider, 0.6f);
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.6f);
    EXPECT_FLOAT_EQ(k.manager().soundIntensity, 0.9f);
    // The menus never store the levels: the next start reads 0.8 and 0.5 again.
    EXPECT_FLOAT_EQ(k.store.getFloat("Music Intensity", -1), 0.8f);
    // No level is ever -1, so a missing key would fail here instead of passing for the starting
    // level.
    EXPECT_FLOAT_EQ(k.store.getFloat("Sound Intensity", -1), 0.5f);
}

// The icon changes on a comparison with zero itself, with no rounding or threshold: a level of
// 0.000001 cannot be heard but still shows the icon for on.
TEST_F(Sliders, OnlyExactlyZeroShowsTheOffIcon) {
    slide(kMusicSlider, 0);
    slide(kSoundSlider, 0);
    EXPECT_EQ(icon(kMusicIcon), "musicOff");
    EXPECT_EQ(icon(kSoundIcon), "soundOff");
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0);
    slide(kMusicSlider, 0.0001f);
    slide(kSoundSlider, 1e-6f);
    EXPECT_EQ(icon(kMusicIcon), "musicOn");
    EXPECT_EQ(icon(kSoundIcon), "soundOn");
}

TEST_F(Sliders, OpeningTheSettingsRunsTheHandlersOnlyForSlidersThatMove) {
    // The sliders already show 0.8 and 0.5: nothing is raised and the volume stays.
    k.audio.setListenerVolume(0.42f);
    auto& screen = k.get<game::MenuScreen>("Screen");
    // The panel is already open, so this repeats what opening does: it puts the manager's levels
    // into the sliders. 0.42 matches neither level, so a handler that ran would change the volume
    // and be noticed.
    screen.Setting();
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.42f);

    // Only the music level changed: its handler alone runs.
    k.manager().musicIntensity = 0.2f;
    // Putting 0.2 into the music slider moves it from 0.8, which raises its handler and sets the
    // volume. The sound slider gets the 0.5 it already has and stays silent; otherwise the volume
    // would end at 0.5.
    screen.Setting();
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.2f);
    EXPECT_FLOAT_EQ(k.get<engine::ui::Slider>(kMusicSlider).value(), 0.2f);

    // Both changed: music first, then sound, which decides the volume.
    k.manager().musicIntensity = 0.1f;
    k.manager().soundIntensity = 0.7f;
    // Music sets the volume to 0.1 and sound then sets it to 0.7. In the opposite order the result
    // would be 0.1, so this check fixes the order of the two.
    screen.Setting();
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.7f);
    EXPECT_TRUE(k.shown("Canvas/Settings Panel"));
}

// Hiding the screen takes its listeners off the sliders and showing it puts them back. Without the
// removal, three rounds would leave four listeners on each slider, and every move would run the
// handler four times.
TEST_F(Sliders, AScreenShownAgainHasOneRunTimeListenerPerSlider) {
    auto& music = k.get<engine::ui::Slider>(kMusicSlider);
    auto& sound = k.get<engine::ui::Slider>(kSoundSlider);
    EXPECT_EQ(music.listenerCount(), 1u);
    for (int i = 0; i < 3; ++i) {
        k.at("Screen").setActive(false);
        EXPECT_EQ(music.listenerCount(), 0u);
        k.at("Screen").setActive(true);
    }
    EXPECT_EQ(music.listenerCount(), 1u);
    EXPECT_EQ(sound.listenerCount(), 1u);
    slide(kMusicSlider, 0.25f);
    EXPECT_FLOAT_EQ(k.audio.listenerVolume(), 0.25f);
}

// The levels are set in the manager before the scene opens, so the icons must come from there and
// not from the stored levels. Each row silences one of the two, which would expose icons that had
// been swapped.
TEST(MenuWidgets, StartUpIconsShowTheLevelsOfThisRun) {
    struct Case {
        float music, sound;
        const char* musicIcon;
        const char* soundIcon;
    };
    const Case cases[] = {{0, 0.5f, "musicOff", "soundOn"}, {0.8f, 0, "musicOn", "soundOff"}};
    for (const Case& c : cases) {
        MenuKit k;
        k.manager().musicIntensity = c.music;
        k.manager().soundIntensity = c.sound;
        k.open("Weapon Selection");
        EXPECT_EQ(k.get<engine::ui::Image>(kMusicIcon).picture(), c.musicIcon);
        EXPECT_EQ(k.get<engine::ui::Image>(kSoundIcon).picture(), c.soundIcon);
    }
}

TEST(MenuWidgets, TheCloseButtonHidesItsPanel) {
    MenuKit k;
    k.open("Character Selection");
    k.click(kSettingsButton);
    ASSERT_TRUE(k.shown("Canvas/Settings Panel"));
    k.click("Canvas/Settings Panel/Window/Close Button");
    EXPECT_FALSE(k.shown("Canvas/Settings Panel"));
}

// Settings' credits page, its way back, and its close button, after which the panel opens
// on its first page again; it names the faces and the icon set the game draws with.
TEST(MenuWidgets, TheCreditsPageOpensFromSettingsAndLeadsBack) {
    const std::string panel = "Canvas/Settings Panel";
    struct Case {
        const char* leave;  // the credits page's control that leaves it
        bool panelStays;
    };
    // Back returns to the panel's first page with the panel still open, while Close hides the
    // whole panel.
    const Case cases[] = {{"Back Button", true}, {"Close Button", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        MenuKit k;
        k.open("Main Menu");
        k.click(kSettingsButton);
        k.click(panel + "/Window/Credits Button");
        EXPECT_TRUE(k.shown(panel + "/Credits Window"));
        EXPECT_FALSE(k.shown(panel + "/Window"));
        std::string said;
        // The three texts are joined so that the check asks only whether a name is credited, not
        // under which heading.
        for (const char* part : {"Fonts", "Icons", "Libraries"}) said += k.text(panel + "/Credits Window/" + part);
        for (const char* name : {"Bebas Neue", "DejaVu Sans", "Material Design Icons", "SDL2_ttf", "OpenAL Soft"})
            EXPECT_NE(said.find(name), std::string::npos) << name;
        k.click(panel + "/Credits Window/" + c.leave);
        EXPECT_FALSE(k.shown(panel + "/Credits Window"));
        EXPECT_EQ(k.shown(panel), c.panelStays);
        // After Close the panel has to be opened again before its first page can be seen; after
        // Back it is already on screen.
        if (!c.panelStays) k.click(kSettingsButton);
        EXPECT_TRUE(k.shown(panel + "/Window"));
    }
}

// Each screen's back action runs once for every frame the key is down; the main menu has none.
TEST(MenuWidgets, TheHeldBackKeyCallsTheBackActionEveryFrame) {
    struct Case {
        const char* scene;
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {"Character Selection", {"Main Menu", "Main Menu", "Main Menu"}},
        {"Level Selection", {"Main Menu", "Main Menu", "Main Menu"}},
        {"Weapon Selection", {"Level Selection", "Level Selection", "Level Selection"}},
        {"Main Menu", {}},
    };
    for (const Case& c : cases) {
        MenuKit k;
        k.open(c.scene);
        // Drops the requests made while opening the scene, so the list holds only those caused by
        // the key.
        k.scenesAsked.clear();
        k.world.input().setKey("escape", true);
        // Three frames with the key down must give three requests, even though the first has
        // already asked for the other scene. The two seconds after the release show that no more
        // follow.
        k.frames(3);
        k.world.input().setKey("escape", false);
        k.advance(2);
        EXPECT_EQ(k.scenesAsked, c.loads) << c.scene;
    }
}

// What each screen does when it is created and on its first frame.
TEST(MenuWidgets, EachScreenStartsUpAtItsOwnSteps) {
    // The order of the values matters: check asks whether a step's value is at or before the step
    // reached. Never comes last and is not passed to check, so a step marked with it is expected
    // not to have happened at either point.
    enum At { Creation, FirstFrame, Never };
    struct Case {
        const char* scene;
        At loadingHidden, hudRemoved, coinsShown, bannerShown, eventsSent;
        std::vector<std::string> events;  // "group:" marks the join-group event
    };
    const Case cases[] = {
        {"Main Menu", Creation, Creation, Creation, Never, Creation, {"group:MainMenu", "MainMenu"}},
        {"Character Selection",
         FirstFrame,
         FirstFrame,
         FirstFrame,
         Never,
         FirstFrame,
         {"group:CharacterSelection", "CharacterSelection"}},
        {"Level Selection",
         FirstFrame,
         FirstFrame,
         FirstFrame,
         FirstFrame,
         FirstFrame,
         {"group:CampaignSelection", "CampaignSelection"}},
        {"Weapon Selection", FirstFrame, Creation, FirstFrame, FirstFrame, Never, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        MenuKit k;
        // Sets up what an earlier mission would leave behind, a navigation canvas that survives
        // scene loads and a loading screen still showing, so that each screen has something to
        // remove and to hide.
        engine::SceneObject& canvas = k.world.create("HUD Navigation Canvas");
        k.world.keepAcrossLoads(canvas);
        engine::Ref<engine::SceneObject> hud(canvas);
        k.manager().ActiveLoading();
        // Flattens the events into plain strings so they compare as a list, order included. For
        // the join-group event the group is the value of its first parameter.
        auto names = [&] {
            std::vector<std::string> out;
            for (const AnalyticsEvent& e : k.analytics.events())
                out.push_back(e.name == platform::AnalyticsClient::kEventJoinGroup ? "group:" + e.params.at(0).second
                                                                                   : e.name);
            return out;
        };
        // Each line compares two truths for equality, so a step that happens too early fails just
        // as one that happens too late does.
        auto check = [&](At step) {
            EXPECT_EQ(!k.loadingShown(), c.loadingHidden <= step);
            // The canvas counts as removed as soon as its destruction is requested, because the
            // object may still exist until later in the frame; once it is gone the reference
            // itself tests false.
            EXPECT_EQ(!hud || hud->destroyRequested(), c.hudRemoved <= step);
            EXPECT_EQ(k.text("Canvas/Top Bar/Coins/Coins Text") == "1000", c.coinsShown <= step);
            // A scene without a banner object has nothing to check here, and looking up a missing
            // path is avoided.
            if (k.world.findPath("Canvas/Banner")) {
                EXPECT_EQ(k.shown("Canvas/Banner"), c.bannerShown <= step);
            }
            EXPECT_EQ(names(), c.eventsSent <= step ? c.events : std::vector<std::string>{});
        };
        engine::SceneFiles files(SS_CONTENT_DIR, k.world.types());
        k.world.replaceScene(files.loadScene(c.scene));  // creation and activation only
        check(Creation);
        k.frames(1);
        check(FirstFrame);
        const auto errors = k.errors();
        // The removal is logged at error level and must happen once only, whether the screen does
        // it at creation or on its first frame.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("HUD Navigation Canvas Found")), 1);
    }
}

}  // namespace
}  // namespace menutest
