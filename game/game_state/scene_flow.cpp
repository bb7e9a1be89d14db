#include "game/game_state/scene_flow.hpp"

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"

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

// --- SceneArrival ------------------------------------------------------------------

namespace {

enum class At { Never, Create, FirstFrame };

// Per screen: when its controller clears the HUD canvas and reports the screen.
struct Arrival {
    std::string_view scene;
    At clearHud;
    std::string_view analyticsScreen;
    At analyticsAt;
};

constexpr Arrival kArrivals[] = {
    {scenes::MainMenu, At::Create, analytics::kMainMenu, At::Create},
    {scenes::CharacterSelection, At::FirstFrame, analytics::kCharacterSelection, At::FirstFrame},
    {scenes::LevelSelection, At::FirstFrame, analytics::kCampaignSelection, At::FirstFrame},
    {scenes::WeaponSelection, At::Create, {}, At::Never},
    {scenes::GamePlay, At::Never, {}, At::Never},
    {scenes::StartingCutScene, At::Never, {}, At::Never},
    {scenes::EndingCutScene, At::FirstFrame, {}, At::Never},
};

const Arrival* arrivalOf(std::string_view screen) {
    for (const Arrival& a : kArrivals)
        if (a.scene == screen) return &a;
    return nullptr;
}

void arrive(engine::World& world, const Arrival& a, At step) {
    if (a.clearHud == step) removeHudNavigationCanvas(world);
    if (a.analyticsAt == step) analytics::screenShown(world, a.analyticsScreen);
}

}  // namespace

ENGINE_DEFINE_KIND(SceneArrival)

void SceneArrival::describe(engine::TypeBuilder<SceneArrival>& t) { t.field("screen", &SceneArrival::screen); }

void SceneArrival::onCreate() {
    const Arrival* a = arrivalOf(screen);
    if (!a) {
        world().log().error("SceneArrival on '" + object().path() + "': '" + screen + "' is not a screen of the game");
        return;
    }
    arrive(world(), *a, At::Create);
}

void SceneArrival::onFirstFrame() {
    if (GameManager* gm = GameManager::Instance()) gm->InActiveLoading();
    if (const Arrival* a = arrivalOf(screen)) arrive(world(), *a, At::FirstFrame);
}

}  // namespace game
