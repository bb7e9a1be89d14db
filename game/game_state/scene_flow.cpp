#include "game/game_state/scene_flow.hpp"

#include "engine/world.hpp"

namespace game {

namespace {

engine::SceneObject* findLive(engine::SceneObject& o, std::string_view name) {
    // An object already on its way out must not be found, or destroyed and logged, twice.
    if (!o.activeInHierarchy() || o.destroyRequested()) return nullptr;
    if (o.name() == name) return &o;
    for (engine::SceneObject* c : o.children())
        if (auto* f = findLive(*c, name)) return f;
    return nullptr;
}

}  // namespace

bool removeHudNavigationCanvas(engine::World& world) {
    for (engine::SceneObject* root : world.roots())
        if (engine::SceneObject* hud = findLive(*root, kHudNavigationCanvas)) {
            world.destroy(*hud);
            world.log().error("HUD Navigation Canvas Found");
            return true;
        }
    return false;
}

}  // namespace game
