/*
 * Forwards a component's timing requests to its world, which keeps the routines and delayed calls,
 * and its name and operation lookups to its type, so type_ must be set before kindName or call is
 * used.
 */
#include "engine/component.hpp"

#include "engine/slab.hpp"
#include "engine/world.hpp"

namespace engine {

void* Component::operator new(std::size_t size) { return detail::slabAllocate(size); }
// The virtual destructor makes size that of the most derived class, the same size operator new was
// given.
void Component::operator delete(void* p, std::size_t size) noexcept { detail::slabFree(p, size); }

const std::string& Component::kindName() const { return type_->name(); }

void Component::setEnabled(bool on) {
    // Setting the same value again tells the world nothing.
    if (enabled_ == on) return;
    // Stored before the world is told, so the world finds the new state when it looks.
    enabled_ = on;
    world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !run_.destroyed && object_->activeInHierarchy() && !object_->destroyRequested();
}

void Component::call(std::string_view operation, const Arg& arg) { type_->call(*this, operation, arg); }

RoutineId Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

void Component::callLater(std::string_view operation, double delay) {
    world().schedule(*this, operation, delay, 0, false);
}
void Component::callRepeating(std::string_view operation, double delay, double interval) {
    world().schedule(*this, operation, delay, interval, true);
}
void Component::cancelCalls(std::string_view operation) { world().cancelCalls(*this, operation); }
void Component::cancelAllCalls() { world().cancelCalls(*this, {}); }
bool Component::isCallPending(std::string_view operation) const { return world().isCallPending(*this, operation); }

}  // namespace engine
