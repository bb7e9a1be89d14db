#pragma once
// The mission map: one horizontal strip of level buttons for every mission, a chapter
// chooser and two chapter pages. Unlocked missions can be clicked and show the stars of
// their stored rating; on opening, the strip is scrolled toward the last unlocked one.
// A click stores the mission in GameManager.levelNo and moves on: mission 0 straight into
// play, mission 9 to the starting cut scene, any other to the weapon screen.

#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "game/menus/menu_screen.hpp"

namespace engine::ui {
class RectLayout;
}

namespace game {

// Stars earned by a rating (percent of the time left): 75, 50 and 25 and up earn 3, 2, 1.
int starsForRating(float rating);

// Where the strip's left edge goes for U unlocked missions out of L, in single precision:
// one L-th of the overhang (strip width W less the width V it is seen through) per mission
// after the first, and the far end from 18 unlocked missions on.
float stripScrollX(float stripWidth, float viewWidth, int levelCount, int unlocked);

class LevelSelection : public MenuScreen {
    ENGINE_KIND(LevelSelection)
public:
    engine::Ref<engine::SceneObject> bannerObject;
    // Element i is the button of mission i; its children 0 to 2 are its star slots.
    std::vector<engine::Ref<engine::SceneObject>> levels;
    static constexpr std::size_t kMissionsPerChapter = 10;
    // The strip that holds the level buttons, under a canvas with a reference resolution.
    engine::Ref<engine::ui::RectLayout> levelsParent;
    engine::Ref<engine::SceneObject> chapters;
    engine::Ref<engine::SceneObject> chapter1Levels;
    engine::Ref<engine::SceneObject> chapter2Levels;
    std::string shinyStar;
    int unlockLevelNum = 0;

    // `lvl`: the button's mission number in decimal.
    void LevelClick(std::string lvl);
    void ChapterClick(int lvl);
    void Back();
    void ActivatingStars();
    void focusUnlockedLevelOnStart();
    // The map's arrows: moves the strip by `dx`, never past either end, so a player can
    // reach every mission, not only the ones around the last unlocked.
    void ScrollStrip(float dx);
    // A page shows only whole missions: a button shows while all of it lies on the map between
    // the arrows' touch targets, and hides while any of it is off the screen or under an arrow.
    void showWholeMissions();

protected:
    void onFirstFrame() override;
    void onLateFrame() override;
    bool hasBackAction() const override { return true; }
    void backAction() override { Back(); }

private:
    // Unlocked missions that have a button: more unlocks than buttons reach only the last.
    int unlockedButtons() const;
    float seenViewWidth_ = 0;  // the map's width at the last frame, to follow a change of it
    void scrollToChapter(int chapter);
};

}  // namespace game
