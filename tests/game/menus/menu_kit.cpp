/*
 * Builds the world the menu tests run in and drives it. The constructor registers the object
 * kinds, hooks up the recorders and creates the objects a menu expects to find. Tests then load a
 * scene with open(), act through click() and let time pass with frames(), the one place here that
 * steps the world.
 */
#include "tests/game/menus/menu_kit.hpp"
#include "tests/game/splash_leftovers.hpp"

#include "game/ads/ads_plugin.hpp"
#include "game/ads/placements.hpp"
#include "game/game_state/kinds.hpp"
#include "game/menus/kinds.hpp"

namespace menutest {

MenuKit::MenuKit(platform::SettingsStore* shared)
    : store(shared ? *shared : ownStore), world(engine::WorldConfig{SS_CONTENT_DIR, 7}) {
    game::registerGameStateKinds(world.types());
    game::registerMenuKinds(world.types());
    game::registerAdPlacementKinds(world.types());
    gametest::provideGameServices(world, store, analytics, device, ads);
    ads.setCallObserver([this](const std::string& call, const nlohmann::json&) { adCalls.push_back(call); });
    world.onSceneLoaded = [this](const std::string& s) { scenesAsked.push_back(s); };
    world.onSceneLoadFailed = [this](const std::string& s, const std::string&) { scenesAsked.push_back(s); };

    // What the splash leaves behind: the kept game-state object with its overlay canvas,
    // and the ad service, initialised.
    gm = &gametest::makeGameManager(world);
    world.create("AdsPlugin").add<game::AdsPlugin>();
    frames(1);
    game::AdsPlugin::Instance()->initiliazePlugin(true);
    // Drops whatever the set-up asked of the network, so tests count from an empty list.
    adCalls.clear();
}

// Clears the objects while ads, ui and the other members declared after world still exist; those
// are destroyed before it.
MenuKit::~MenuKit() { world.clear(); }

void MenuKit::frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
}

void MenuKit::open(const std::string& scene) {
    world.loadScene(scene);
    frames(1);
}

engine::SceneObject& MenuKit::at(const std::string& path) {
    engine::SceneObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

void MenuKit::click(const std::string& path) {
    auto result = ui.click(&at(path));
    // On refusal this returns from click() only; the calling test runs on.
    ASSERT_TRUE(result.ok()) << path << ": " << result.error;
}

std::vector<std::string> MenuKit::errors() const {
    std::vector<std::string> out;
    for (auto& l : logs.lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.message);
    return out;
}

}  // namespace menutest
