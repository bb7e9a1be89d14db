/*
 * Builds the world the mission tests run in and gives them short ways to step it and look inside.
 * The constructor registers the object kinds and services first, then creates the game-state
 * object and ad plugin that are to be in place before play() loads the mission scene. After that,
 * tests step frames and look objects up by path; a failed lookup throws instead of handing back
 * null.
 */
#include "tests/game/mission/mission_kit.hpp"
#include "tests/game/splash_leftovers.hpp"

#include <algorithm>

#include "engine/anim/animation_system.hpp"
#include "engine/ui/kinds.hpp"
#include "game/ads/ads_plugin.hpp"
#include "game/game_state/kinds.hpp"

namespace missiontest {

// Mission numbers here start at 1 while play() takes an index from 0: a failure after play(6) is
// Fail with 7, so the name is Level7Fail.
Events missionEvents(const std::string& moment, int n) {
    const std::string name = "Level" + std::to_string(n) + moment;
    return {group(name), withParam("Level", moment, std::to_string(n)), bare(name)};
}

void RecordingFramework::killAllEnemies() {
    for (; liveEnemies > 0; --liveEnemies) game::LevelManager::Instance()->EnemyDead();
}

MissionKit::MissionKit(platform::SettingsStore* shared)
    : store(shared ? *shared : ownStore), world(engine::WorldConfig{MISSION_TEST_CONTENT, 11}) {
    game::registerGameStateKinds(world.types());
    game::registerMissionKinds(world.types());
    engine::ui::registerKinds(world.types());
    engine::anim::registerKinds(world.types());
    engine::audio::registerKinds(world.types());
    gametest::provideGameServices(world, store, analytics, device, ads);
    world.services().set<game::MissionFramework>(&framework);
    world.onSceneLoaded = [this](const std::string& s) { scenesAsked.push_back(s); };
    world.onSceneLoadFailed = [this](const std::string& s, const std::string&) { scenesAsked.push_back(s); };

    // What the splash leaves behind: the kept game-state object and the ad service.
    manager = &gametest::makeGameManager(world, true);
    world.create("AdsPlugin").add<game::AdsPlugin>();
    frames(1);
    game::AdsPlugin::Instance()->initiliazePlugin(true);
}

// Members are destroyed in reverse order, so the framework, audio and ad network would go before
// the world; clearing it here removes its objects while those services still exist.
MissionKit::~MissionKit() { world.clear(); }

void MissionKit::play(int mission, int gun) {
    manager->levelNo = mission;
    manager->gunNumber = gun;
    manager->canvas->child(0)->setActive(true);  // the loading panel the way here left up
    // Assigned in place, so the pointer handed to the services stays valid while the counters
    // start afresh.
    framework = RecordingFramework{};
    world.time().setScale(1);  // as every way into the mission leaves it
    analytics.clear();
    world.loadScene("Mission Test");
    frames(1);
    // The start's events are copied before the clear, and scenesAsked is emptied last so this load
    // of the fixture is not counted.
    startEvents = analytics.events();
    analytics.clear();
    scenesAsked.clear();
}

void MissionKit::frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
}

double MissionKit::untilMissionPanel(double limit) {
    const double start = world.time().total();
    const double realStart = world.time().unscaledTotal();
    while (!shown("Panels/Mission Panel")) {
        // The limit uses unscaled time, which still moves if the scale is 0 and the scaled clock
        // stands still.
        if (world.time().unscaledTotal() - realStart > limit) {
            ADD_FAILURE() << "no mission panel within " << limit << " s";
            break;
        }
        frames(1);
    }
    return world.time().total() - start;
}

game::LevelManager& MissionKit::lm() {
    game::LevelManager* lm = game::LevelManager::Instance();
    if (!lm) throw std::runtime_error("no LevelManager");
    return *lm;
}

engine::SceneObject& MissionKit::at(const std::string& path) {
    engine::SceneObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

std::string MissionKit::text(const std::string& path) {
    auto* l = at(path).get<engine::ui::Label>();
    if (!l) throw std::runtime_error("no Label on " + path);
    return l->text;
}

engine::ui::Image& MissionKit::image(const std::string& path) {
    auto* i = at(path).get<engine::ui::Image>();
    if (!i) throw std::runtime_error("no Image on " + path);
    return *i;
}

std::vector<std::string> MissionKit::errors() const {
    std::vector<std::string> out;
    for (auto& l : logs.lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.message);
    return out;
}

int MissionKit::count(const std::string& errorLine) const {
    auto e = errors();
    return static_cast<int>(std::count(e.begin(), e.end(), errorLine));
}

}  // namespace missiontest
