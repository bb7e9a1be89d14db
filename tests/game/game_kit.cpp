/*
 * Builds a world wired to in-memory services and gives tests short ways to drive and inspect it.
 * The constructor registers the component kinds and hands over the services before a scene is
 * loaded; after that a test either calls start() for the real splash scene or makeManager() for a
 * manager without it. Lookups that find nothing throw, so a broken setup ends the test with a
 * message.
 */
#include "tests/game/game_kit.hpp"
#include "tests/game/splash_leftovers.hpp"

#include "engine/anim/animation_system.hpp"
#include "engine/ui/kinds.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/ads/placements.hpp"
#include "game/game_state/kinds.hpp"
#include "game/menus/kinds.hpp"
#include "game/game_state/scene_flow.hpp"
#include "game/game_state/splash.hpp"

namespace gametest {

// Without an override the kit uses its own memoryStore. An override is held by reference, so it
// has to outlive the kit.
GameKit::GameKit(platform::SettingsStore* storeOverride, const std::string& contentDir)
    : store(storeOverride ? *storeOverride : memoryStore), t(contentDir) {
    game::registerGameStateKinds(world.types());
    game::registerMenuKinds(world.types());
    game::registerAdPlacementKinds(world.types());
    engine::ui::registerKinds(world.types());
    engine::anim::registerKinds(world.types());  // the loading panel's progress mark
    provideGameServices(world, store, analytics, device, ads);
    // The observer captures this and appends to adCalls, so calls are kept in the order they were
    // made.
    ads.setCallObserver([this](const std::string& call, const nlohmann::json& args) {
        adCalls.push_back({{"call", call}, {"args", args}});
    });
    // The ad configuration is static: every test starts from a run that has not asked yet.
    game::MediationSettings::userConsent = false;
}

// Members are destroyed in reverse order, which would take the audio, ads and device away before
// the world. Clearing the world first lets its objects go while those services still exist.
GameKit::~GameKit() { world.clear(); }

void GameKit::start() {
    world.loadScene(std::string(game::scenes::Splash));
    frames(1);
}

void GameKit::startAndStay() {
    start();
    // Cancels the pending call by name, so later frames do not leave the splash.
    world.findFirst<game::Splash>()->cancelCalls("LoadMainMenu");
}

game::GameManager& GameKit::makeManager() { return makeGameManager(world); }

game::GameManager& GameKit::manager() {
    game::GameManager* gm = game::GameManager::Instance();
    if (!gm) throw std::runtime_error("no GameManager");
    return *gm;
}

engine::SceneObject& GameKit::at(const std::string& path) {
    engine::SceneObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

// Relies on the loading panel being child 0 of the manager's canvas.
bool GameKit::loadingShown() { return manager().canvas->child(0)->activeSelf(); }

std::vector<std::string> GameKit::adCallNames() const {
    std::vector<std::string> out;
    for (auto& c : adCalls) out.push_back(c["call"]);
    return out;
}

std::vector<std::string> GameKit::errorLines() const {
    std::vector<std::string> out;
    for (auto& l : logs.lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.message);
    return out;
}

}  // namespace gametest
