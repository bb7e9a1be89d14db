/*
 * Answers the events of an animated sequence by switching objects, handing the touch controls back
 * or loading the next scene. The first frame prepares the scene according to its name and dresses
 * the agent; after that each handler works alone, sharing nothing but the scene references.
 * Handlers that need a reference or the GameManager throw when it is absent, so the rest of that
 * handler does not run.
 */
#include "game/mission/cut_scene_manager.hpp"

#include <stdexcept>
#include <string>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/model.hpp"
#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "fps/chosen_character.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/scene_flow.hpp"

namespace game {

namespace {

// The scene supplies these; a missing one stops the event with the engine's error line
// rather than a crash.
template <class T>
T& need(const engine::Ref<T>& r, const char* field) {
    if (T* t = r.get()) return *t;
    throw std::runtime_error(std::string("CutSceneManager.") + field + " is not set");
}

GameManager& gm() {
    if (GameManager* g = GameManager::Instance()) return *g;
    throw std::runtime_error("CutSceneManager: no GameManager is running");
}

// Setting a field asks for a resolver of object references. The model's asset is plain text and
// refers to no object, so one that finds nothing is enough.
struct NoRefs : engine::RefResolver {
    engine::SceneObject* resolve(std::string_view) override { return nullptr; }
};

}  // namespace

std::string CutSceneManager::agentAsset(engine::World& world) {
    return "player_" + fps::ChosenCharacter::of(world).name;
}

ENGINE_DEFINE_KIND(CutSceneManager)

void CutSceneManager::describe(engine::TypeBuilder<CutSceneManager>& t) {
    t.field("agent", &CutSceneManager::agent)
        .field("hostage", &CutSceneManager::hostage)
        .field("hostage1", &CutSceneManager::hostage1)
        .field("hostage2", &CutSceneManager::hostage2)
        .field("heliAnim", &CutSceneManager::heliAnim)
        .operation("AnimationCompleted", &CutSceneManager::AnimationCompleted)
        .operation("Skip", &CutSceneManager::Skip)
        .operation("InactiveObj", &CutSceneManager::InactiveObj)
        .operation("UpLiftDoorsClose", &CutSceneManager::UpLiftDoorsClose)
        .operation("EnableAgentAndHostage", &CutSceneManager::EnableAgentAndHostage)
        .operation("FlyHeli", &CutSceneManager::FlyHeli)
        .operation("LoadMainMenu", &CutSceneManager::LoadMainMenu);
}

void CutSceneManager::onFirstFrame() {
    gm().InActiveLoading();
    gm().HideBanner();
    const std::string& scene = world().sceneName();
    // An intro inside a mission holds the touch controls until its animation lets go.
    if (scene == scenes::GamePlay) gm().ActiveBlockPannel();
    if (scene == scenes::EndingCutScene) removeHudNavigationCanvas(world());
    dressAgent();
}

void CutSceneManager::dressAgent() {
    engine::SceneObject* a = agent.get();
    auto* model = a ? a->get<engine::anim::Model>() : nullptr;
    if (!model) return;  // an agent drawn some other way stays as it is
    const std::string wanted = agentAsset(world());
    // Setting the field discards the loaded model and its clips, so an agent already showing the
    // right character is left alone.
    if (model->asset == wanted) return;
    // Through the field, as a scene file sets it: the old model and its clips are let go.
    NoRefs none;
    model->type().field("asset")->set(*model, wanted, none);
}

void CutSceneManager::AnimationCompleted() { gm().LoadLevel(std::string(scenes::GamePlay)); }

void CutSceneManager::Skip() { gm().LoadLevel(std::string(scenes::WeaponSelection)); }

void CutSceneManager::InactiveObj() {
    // Undoes the ActiveBlockPannel() of the first frame; without it the touch controls would stay
    // held after the intro.
    gm().InActiveBlockPannel();
    object().setActive(false);
}

void CutSceneManager::UpLiftDoorsClose() { InactiveObj(); }

void CutSceneManager::EnableAgentAndHostage() {
    // The hostage comes first, so when it is not set the throw leaves the agent hidden too.
    need(hostage, "hostage").setActive(true);
    need(agent, "agent").setActive(true);
}

// Only sets the animator's flag; the movement itself is up to the animator.
void CutSceneManager::FlyHeli() { need(heliAnim, "heliAnim").setBool("fly", true); }

void CutSceneManager::LoadMainMenu() { gm().LoadLevel(std::string(scenes::MainMenu)); }

void registerCutSceneKinds(engine::TypeRegistry& types) {
    // The animation kinds are registered along with the script because scenes using it also hold
    // animators and models.
    engine::anim::registerKinds(types);
    types.of<CutSceneManager>();
}

}  // namespace game
