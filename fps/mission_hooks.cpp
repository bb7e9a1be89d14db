/*
 * Remembers, per world, which component receives the framework's mission calls. Setting an owner
 * creates the slot on first use, while reading one never does.
 */
#include "fps/mission_hooks.hpp"

#include <memory>

#include "engine/world.hpp"

namespace fps {

namespace {

// Kept by the world (adopt) so the slot outlives every object that may still look at it.
struct HookSlot {
    engine::Ref<engine::Component> owner;
};

HookSlot& slot(engine::World& world) {
    if (auto* s = world.services().find<HookSlot>()) return *s;
    auto s = std::make_shared<HookSlot>();
    world.services().set<HookSlot>(s.get());
    world.adopt(s);
    return *s;
}

}  // namespace

namespace detail {

void setHookOwner(engine::World& world, engine::Component* owner) {
    slot(world).owner = engine::Ref<engine::Component>(owner);
}

engine::Component* hookOwner(engine::World& world) {
    auto* s = world.services().find<HookSlot>();
    return s ? s->owner.get() : nullptr;
}

}  // namespace detail

void clearMissionHooks(engine::Component& controller) {
    // A controller that has been replaced must not evict its successor.
    if (detail::hookOwner(controller.world()) == &controller) detail::setHookOwner(controller.world(), nullptr);
}

MissionHooks* missionHooks(engine::World& world) {
    engine::Component* owner = detail::hookOwner(world);
    // An owner marked for destruction can still be reached through the reference, so it is turned
    // away here. The slot stores a plain Component, hence the cast across to MissionHooks.
    if (!owner || owner->object().destroyRequested()) return nullptr;
    return dynamic_cast<MissionHooks*>(owner);
}

}  // namespace fps
