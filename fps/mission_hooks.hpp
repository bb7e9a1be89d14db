#pragma once
// The calls the framework makes into the mission controller, and where it finds it.
//
// The controller (the game's LevelManager, or the arena's recorder) is a component that
// implements MissionHooks and puts itself in the world's hook slot while it lives. The
// slot holds a weak reference: once the controller is destroyed, missionHooks() reads
// null and the framework calls nothing.

#include <type_traits>

#include "engine/component.hpp"
#include "engine/handle.hpp"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace fps {

class MissionHooks {
public:
    virtual ~MissionHooks() = default;
    // The first step of every enemy death, die-now included.
    virtual void EnemyDead() = 0;
    // The player entered a trigger volume tagged "range".
    virtual void Detected() = 0;
    // A use hold that began while aiming at something tagged "Usable" within reach has
    // ended: LevelComplete(1).
    virtual void LevelComplete(int index) = 0;
    // Something usable came into reach of the player's sights, or went out of it.
    virtual void usableInReach(bool /*inReach*/) {}
    // The death fade has turned the screen black.
    virtual void LevelFail(int index) = 0;
    // The health refill offer shown after a hit that leaves the player at 55 or less
    // (the controller's rewardedPopUp); null for none.
    virtual engine::SceneObject* refillOffer() = 0;
};

namespace detail {
void setHookOwner(engine::World& world, engine::Component* owner);
engine::Component* hookOwner(engine::World& world);
}  // namespace detail

// Makes `controller` the one the framework calls, until it is destroyed or another takes
// its place.
template <class T>
void setMissionHooks(T& controller) {
    static_assert(std::is_base_of_v<engine::Component, T> && std::is_base_of_v<MissionHooks, T>);
    detail::setHookOwner(controller.world(), &controller);
}
// Empties the slot if `controller` holds it.
void clearMissionHooks(engine::Component& controller);

// The live controller, or null.
MissionHooks* missionHooks(engine::World& world);

}  // namespace fps
