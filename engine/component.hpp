#pragma once
// Components are attached to scene objects; scripts are components with behaviour.
// The world calls the steps below (see docs/ARCHITECTURE.md for the frame order).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/entity.hpp"
#include "engine/reflection.hpp"
#include "engine/routine.hpp"

namespace engine {

class SceneObject;
class Time;

using RoutineId = std::uint64_t;

class Component : public Entity {
public:
    ~Component() override = default;

    // Components come from size-class slabs, so those created together lie together and a
    // frame pass over thousands of scripts reads memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    SceneObject& object() const { return *object_; }
    const TypeInfo& type() const { return *type_; }
    const std::string& kindName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy, not being destroyed.
    bool isActiveAndEnabled() const;

    // Calls an operation of this component by name (controls, animation events, delayed calls).
    void call(std::string_view operation, const Arg& arg = {});

    // Timed routines: run at once up to the first wait; end when this component is
    // deactivated or destroyed. Starting one on an inactive component does nothing.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Delayed calls of a no-argument operation by name, in scaled time. They keep
    // running while the component is inactive and end with its destruction.
    void callLater(std::string_view operation, double delay);
    void callRepeating(std::string_view operation, double delay, double interval);
    void cancelCalls(std::string_view operation);
    void cancelAllCalls();
    bool isCallPending(std::string_view operation) const;

    Time& time() const { return *time_; }

    // The frame passes kind T takes part in (StepMask). Asked from here, where the empty
    // defaults are reachable and an override (in T or a base of T) is not or has another
    // type, so only a kind that keeps a default drops out of that pass.
    template <class T>
    static constexpr unsigned stepsOf() {
        unsigned steps = 0;
        if (!requires {
                { &T::onFrame } -> std::same_as<void (Component::*)()>;
            })
            steps |= kFrameStep;
        if (!requires {
                { &T::onLateFrame } -> std::same_as<void (Component::*)()>;
            })
            steps |= kLateFrameStep;
        if (!requires {
                { &T::onGui } -> std::same_as<void (Component::*)()>;
            })
            steps |= kGuiStep;
        return steps;
    }

protected:
    Component() = default;

    virtual void onCreate() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onGui() {}
    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    virtual void onTriggerLeave(SceneObject& /*other*/) {}
    virtual void onDestroy() {}
    // The application is about to quit.
    virtual void onQuit() {}
    // The player has left the game (window unfocused, phone sent to the background), or
    // come back: World::setFocused.
    virtual void onFocus(bool /*focused*/) {}

private:
    friend class World;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    Time* time_ = nullptr;  // the world's, read by every per-frame step
    // What decides whether a pass runs this component, side by side so a pass tests them
    // all with one load (World::forEachInOrder).
    struct alignas(4) RunFlags {
        bool activated = false;
        bool firstFrameDone = false;
        bool destroyed = false;
        bool objectDestroyRequested = false;  // mirrors the object's, set with it
    };
    RunFlags run_;
    bool enabled_ = true;
    bool created_ = false;
    // Routines and delayed calls live with the world's slot of this component: most
    // components never have any, and a 56-byte base leaves a small script one cache line.
};

// Scene scripts derive from Script; the name documents intent, the behaviour is Component's.
using Script = Component;

}  // namespace engine
