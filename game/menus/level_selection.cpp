#include "game/menus/level_selection.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/describe.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/scene_flow.hpp"

namespace game {

int starsForRating(float rating) {
    if (rating >= 75) return 3;
    if (rating >= 50) return 2;
    if (rating >= 25) return 1;
    return 0;
}

float stripScrollX(float stripWidth, float viewWidth, int levelCount, int unlocked) {
    const float overhang = stripWidth - viewWidth;
    if (unlocked >= 18) return -overhang;
    // No missions, or a tampered count below one: the strip's start.
    if (levelCount <= 0 || unlocked <= 1) return 0;
    return -((overhang / static_cast<float>(levelCount)) * static_cast<float>(unlocked - 1));
}

namespace {

// The width the strip is seen through: its parent's (the map spans the screen's width, so
// a wider phone shows more of it), or the canvas's reference width with no parent.
float viewWidth(const engine::ui::RectLayout& strip) {
    const engine::SceneObject* map = strip.object().parent();
    if (map && map->get<engine::ui::RectLayout>())
        return engine::ui::layoutRect(*map, engine::ui::currentScreenSize(strip.world())).width;
    const engine::ui::Canvas* canvas = engine::ui::nearestCanvas(strip.object());
    return canvas ? canvas->referenceResolution.x : 0.0f;
}

}  // namespace

ENGINE_DEFINE_KIND(LevelSelection)

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
    t.inherit<MenuScreen>()
        .field("bannerObject", &LevelSelection::bannerObject)
        .field("levels", &LevelSelection::levels)
        .field("levelsParent", &LevelSelection::levelsParent)
        .field("chapters", &LevelSelection::chapters)
        .field("chapter1Levels", &LevelSelection::chapter1Levels)
        .field("chapter2Levels", &LevelSelection::chapter2Levels)
        .field("shinyStar", &LevelSelection::shinyStar)
        .field("unlockLevelNum", &LevelSelection::unlockLevelNum)
        .operation("LevelClick", &LevelSelection::LevelClick)
        .operation("ChapterClick", &LevelSelection::ChapterClick)
        .operation("Back", &LevelSelection::Back)
        .operation("ActivatingStars", &LevelSelection::ActivatingStars)
        .operation("focusUnlockedLevelOnStart", &LevelSelection::focusUnlockedLevelOnStart)
        .operation("ScrollStrip", &LevelSelection::ScrollStrip);
}

int LevelSelection::unlockedButtons() const { return std::clamp(unlockLevelNum, 0, static_cast<int>(levels.size())); }

void LevelSelection::onFirstFrame() {
    GameManager& gm = manager();
    gm.ShowBanner(0);
    gm.InActiveLoading();
    // The first mission is always open, also on the very first visit.
    if (gm.GettingUnlockedLevels() == 0) gm.UpdatingUnlockedLevel();
    unlockLevelNum = gm.GettingUnlockedLevels();
    for (int i = 0; i < unlockedButtons(); ++i)
        if (engine::SceneObject* level = levels[static_cast<std::size_t>(i)].get())
            if (auto* button = level->get<engine::ui::Button>()) button->setInteractable(true);
    removeHudNavigationCanvas(world());
    EneryBarObjHandler();
    CheckSoundOnStarting();
    ActivatingStars();
    focusUnlockedLevelOnStart();
    showCoins();
    if (bannerObject) bannerObject->setActive(true);
    analytics::screenShown(world(), analytics::kCampaignSelection);
}

void LevelSelection::ActivatingStars() {
    GameManager& gm = manager();
    for (int i = 0; i < unlockedButtons(); ++i) {
        engine::SceneObject* level = levels[static_cast<std::size_t>(i)].get();
        if (!level) continue;
        const int stars = starsForRating(gm.GettingRating(i));
        // Only ever set: a slot the layout already shows lit stays lit.
        for (int slot = 0; slot < stars && slot < level->childCount(); ++slot)
            if (auto* image = level->child(slot)->get<engine::ui::Image>()) {
                image->setPicture(shinyStar);
                // Earned stars are gold, apart from the dim unearned ones at a glance.
                image->setColor({1.0f, 0.8f, 0.2f, 1.0f});
            }
    }
}

void LevelSelection::focusUnlockedLevelOnStart() {
    if (!levelsParent) return;
    levelsParent->anchoredPosition.x = stripScrollX(levelsParent->rectWidth(), viewWidth(*levelsParent),
                                                    static_cast<int>(levels.size()), unlockLevelNum);
    showWholeMissions();
}

void LevelSelection::ScrollStrip(float dx) {
    if (!levelsParent || std::isnan(dx)) return;
    const float farEnd = std::min(0.0f, viewWidth(*levelsParent) - levelsParent->rectWidth());
    float& x = levelsParent->anchoredPosition.x;
    x = std::clamp(x + dx, farEnd, 0.0f);
    showWholeMissions();
}

void LevelSelection::showWholeMissions() {
    if (!levelsParent) return;
    const engine::SceneObject& strip = levelsParent->object();
    const engine::SceneObject* map = strip.parent();
    if (!map) return;
    using engine::ui::Rect;
    const engine::ui::Vec2 screen = engine::ui::currentScreenSize(world());
    const Rect view = engine::ui::screenRectOf(*map, screen);
    float left = view.x, right = view.right();
    // The arrows beside the strip: a mission's button must keep clear of their touch targets.
    for (int i = 0; i < map->childCount(); ++i) {
        const engine::SceneObject* side = map->child(i);
        if (side == &strip || !side->activeSelf() || !side->get<engine::ui::Button>()) continue;
        const Rect reach = engine::ui::touchTarget(engine::ui::screenRectOf(*side, screen), screen);
        if (reach.center().x < view.center().x)
            left = std::max(left, reach.right());
        else
            right = std::min(right, reach.x);
    }
    constexpr float kSlack = 0.5f;  // pixels: a button that just meets an arrow's target shows
    for (const auto& ref : levels) {
        engine::SceneObject* level = ref.get();
        if (!level) continue;
        const Rect r = engine::ui::touchTarget(engine::ui::screenRectOf(*level, screen), screen);
        const bool whole = r.x >= left - kSlack && r.right() <= right + kSlack;
        if (level->activeSelf() != whole) level->setActive(whole);
    }
}

void LevelSelection::onLateFrame() {
    MenuScreen::onLateFrame();
    // The screen, its safe area or the banner's band may have changed the map's width: a
    // strip at its far end stays there, so the last missions still show.
    if (levelsParent) {
        const float width = viewWidth(*levelsParent);
        if (seenViewWidth_ > 0 && width != seenViewWidth_ &&
            levelsParent->anchoredPosition.x <= std::min(0.0f, seenViewWidth_ - levelsParent->rectWidth()))
            levelsParent->anchoredPosition.x = -levelsParent->rectWidth();
        seenViewWidth_ = width;
    }
    ScrollStrip(0);
}

void LevelSelection::LevelClick(std::string lvl) {
    int mission = 0;
    auto [end, ec] = std::from_chars(lvl.data(), lvl.data() + lvl.size(), mission);
    if (lvl.empty() || ec != std::errc() || end != lvl.data() + lvl.size() || mission < 0 ||
        mission >= static_cast<int>(levels.size())) {
        world().log().error("LevelSelection.LevelClick: '" + lvl + "' is not a mission on this map");
        return;
    }
    GameManager& gm = manager();
    gm.levelNo = mission;
    // Mission 0 skips the weapon screen; mission 9 opens with its cut scene.
    const char* scene = mission == 0 ? "Game Play" : mission == 9 ? "Starting CutScene" : "Weapon Selection";
    gm.LoadLevel(scene);
}

void LevelSelection::ChapterClick(int lvl) {
    if (chapters) chapters->setActive(false);
    engine::SceneObject* page = lvl == 1 ? chapter1Levels.get() : chapter2Levels.get();
    if (page) page->setActive(true);
    scrollToChapter(lvl);
}

void LevelSelection::scrollToChapter(int chapter) {
    // The strip stays on the newest mission when it is in this chapter; otherwise it shows
    // the chapter's first mission where the strip's first one sits.
    const std::size_t first = static_cast<std::size_t>(std::max(0, chapter - 1)) * kMissionsPerChapter;
    const auto newest = static_cast<std::size_t>(std::max(0, unlockedButtons() - 1));
    if (newest >= first && newest < first + kMissionsPerChapter) {
        focusUnlockedLevelOnStart();  // back on the newest, wherever another page left the strip
        return;
    }
    if (!levelsParent || first >= levels.size() || !levels[first] || !levels.front()) return;
    const auto* firstButton = levels[first]->get<engine::ui::RectLayout>();
    const auto* startButton = levels.front()->get<engine::ui::RectLayout>();
    if (!firstButton || !startButton) return;
    levelsParent->anchoredPosition.x = 0;
    ScrollStrip(startButton->anchoredPosition.x - firstButton->anchoredPosition.x);
}

void LevelSelection::Back() { manager().LoadLevel("Main Menu"); }

}  // namespace game
