#include "tests/game/splash_leftovers.hpp"

namespace gametest {

void provideGameServices(engine::World& world, platform::SettingsStore& store, platform::AnalyticsClient& analytics,
                         platform::Device& device, platform::AdNetwork& ads) {
    world.services().set<platform::SettingsStore>(&store);
    world.services().set<platform::AnalyticsClient>(&analytics);
    world.services().set<platform::Device>(&device);
    world.services().set<platform::AdNetwork>(&ads);
}

game::GameManager& makeGameManager(engine::World& world, bool loadingShown) {
    engine::SceneObject& o = world.create("GameManager");
    engine::SceneObject& canvas = world.create("Overlay Canvas", &o);
    world.create("Loading Panel", &canvas).setActive(loadingShown);
    world.create("Input Block Panel", &canvas).setActive(false);
    auto& gm = o.add<game::GameManager>();
    gm.canvas = canvas.ref();
    return gm;
}

}  // namespace gametest
