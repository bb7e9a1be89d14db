#pragma once
// The world: every scene object, the frame loop, time, the scheduler of delayed calls
// and routines, scene loading, the type registry, the log and the services.
//
// One frame (World::frame):
//   1. a requested scene load happens (one per frame, in request order)
//   2. first-frame steps
//   3. fixed steps of 0.02 s of scaled time (physics and triggers); none at scale 0
//   4. per-frame steps
//   5. delayed calls and routines that are due
//   6. animation systems, then late per-frame steps
//   7. rendering and the immediate-mode GUI pass (only when a renderer is attached)
//   8. destruction requested during the frame

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"

namespace engine {

struct ObjectSpec;
struct SceneSpec;
class SceneFiles;

// Engine systems (physics, animation, rendering) hook into the frame here.
class System {
public:
    virtual ~System() = default;
    virtual void fixedStep(double /*dt*/) {}
    virtual void animate() {}  // step 6, before late per-frame steps
    virtual void render() {}   // step 7
    virtual void objectDestroyed(SceneObject& /*object*/) {}
};

struct WorldConfig {
    std::filesystem::path contentDir = "content";
    std::uint64_t seed = 0x5eed;
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    TypeRegistry& types() { return types_; }
    Services& services() { return services_; }
    Log& log() { return log_; }
    Time& time() { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    const WorldConfig& config() const { return config_; }
    std::uint64_t serial() const { return serial_; }

    // --- Objects -------------------------------------------------------------------
    // A new empty object, active, under parent (or a root of the current scene).
    SceneObject& create(std::string name, SceneObject* parent = nullptr);
    // An object tree from content/templates/<name>.json, with creation and
    // activation steps at once. Throws SceneError on a bad template.
    SceneObject& instantiate(std::string_view templateName, SceneObject* parent = nullptr);
    SceneObject& instantiate(std::string_view templateName, SceneObject* parent, Vec3 position, Quat rotation);
    // Destroyed at the end of this frame, or after a delay of scaled time.
    void destroy(SceneObject& object, double delay = 0);
    // The object's root survives scene loads from now on.
    void keepAcrossLoads(SceneObject& object);

    // Roots: kept objects first, then the current scene's, in creation order.
    std::vector<SceneObject*> roots() const;
    // First active object with this name, depth-first.
    SceneObject* find(std::string_view name) const;
    // "Root/Child/Grandchild" from any root, active or not.
    SceneObject* findPath(std::string_view path) const;
    template <class T>
    std::vector<T*> findAll() const;
    template <class T>
    T* findFirst() const;
    // First active object carrying a component of this kind.
    Component* findFirstOfKind(std::string_view kind) const;

    // --- Scenes --------------------------------------------------------------------
    // Takes effect at the start of the next frame; requests queue in order.
    void loadScene(std::string name);
    const std::string& sceneName() const { return sceneName_; }
    bool sceneLoadPending() const { return !pendingLoads_.empty(); }
    // content/scenes/build.json: the scenes of the build, the first one starts the game.
    std::vector<std::string> buildScenes() const;
    std::function<void(const std::string&)> onSceneLoaded;
    std::function<void(const std::string& scene, const std::string& error)> onSceneLoadFailed;

    // Builds a parsed scene now, replacing the current one (used by frame step 1 and tests).
    void replaceScene(const SceneSpec& spec);

    // --- Frame ---------------------------------------------------------------------
    void frame(double unscaledDt);
    // The immediate-mode GUI step of every live script; the renderer calls it in step 7.
    void runGui();
    void addSystem(System* system);
    void removeSystem(System* system);

    // Runs on the frame-loop thread at the start of the next frame; safe from any thread.
    void post(std::function<void()> fn);

    // Bumped by every change of an object's transform or parent, so systems mirroring
    // poses (physics) can skip re-reading them while nothing has moved.
    std::uint64_t transformEpoch() const { return transformEpoch_; }
    void transformChanged() { ++transformEpoch_; }
    // Once asked for (trackMoves), the objects whose own transform or parent changed are
    // listed, each once, until taken: a system then visits those subtrees, not everything.
    void trackMoves() { trackMoves_ = true; }
    void transformChanged(SceneObject& object) {
        ++transformEpoch_;
        if (trackMoves_ && !object.movedListed_) {
            object.movedListed_ = true;
            moved_.push_back(object.handle());
        }
    }
    // Hands over the listed objects' handles (some may be gone by now) and starts afresh.
    void takeMoved(std::vector<Handle>& out);

    // Keeps a service a subsystem created on demand alive until the world ends: it is
    // destroyed after every object (whose last steps may still reach it), newest first.
    void adopt(std::shared_ptr<void> service) { adopted_.push_back(std::move(service)); }

    // Trigger volumes (physics) report contacts here; every live script on `self` hears it.
    void sendTriggerEnter(SceneObject& self, SceneObject& other);
    void sendTriggerLeave(SceneObject& self, SceneObject& other);

    // Destroys every object now, scene and kept, with their deactivation and destruction
    // steps; the application calls it while its services still exist.
    void clear();

    // Quit steps of every live component, then quitRequested() reads true.
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // Whether the player is with the game; a change runs the focus steps of every live
    // component. Platforms repeat themselves (focus lost, then background), so only a
    // change counts.
    void setFocused(bool focused);
    bool focused() const { return focused_; }

    // --- Internals used by SceneObject, Component and Ref --------------------------
    Entity* lookup(Handle h) const;
    void objectActivationChanged(SceneObject& object);
    void componentEnabledChanged(Component& component);
    void attachComponent(SceneObject& object, std::unique_ptr<Component> c, const TypeInfo& kind);
    void hierarchyChanged() { orderDirty_ = true; }

    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(Component& owner, RoutineId id);
    void stopRoutines(Component& owner);
    void schedule(Component& owner, std::string_view operation, double delay, double interval, bool repeat);
    void cancelCalls(Component& owner, std::string_view operation);
    bool isCallPending(const Component& owner, std::string_view operation) const;

    // Counts for tests and benchmarks.
    std::size_t liveObjectCount() const { return liveObjects_; }
    std::size_t pendingRoutineCount() const;
    std::size_t pendingCallCount() const;

private:
    // A component's routines and delayed calls, made on first use.
    struct Pending {
        std::vector<RoutineId> routines;
        std::vector<std::uint64_t> calls;
    };
    struct Slot {
        Entity* entity = nullptr;
        std::unique_ptr<SceneObject> owned;  // objects only; components belong to their object
        std::unique_ptr<Pending> pending;    // components only
        std::uint32_t generation = 1;
    };
    Pending* pendingOf(const Component& c) const {
        const Slot& s = slots_[c.handle().index];
        return s.generation == c.handle().generation ? s.pending.get() : nullptr;
    }
    Pending& pendingFor(const Component& c) {
        auto& p = slots_[c.handle().index].pending;
        if (!p) p = std::make_unique<Pending>();
        return *p;
    }
    struct Scheduler;
    struct Deferred;

    Handle allocate(Entity* e, std::unique_ptr<SceneObject> owned);
    void release(Handle h);
    SceneObject& newObject(std::string name, SceneObject* parent);
    void refreshActivation(SceneObject& top);
    void createComponent(Component& c);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c, bool objectGoingInactive);
    void runCreation(SceneObject& top);
    void destroyNow(SceneObject& object);
    void markDestroyRequested(SceneObject& object);
    void processDestroyQueue();
    void processSceneLoad();
    void compactRoots();
    void rebuildOrder();
    void appendOrder(SceneObject& o);
    void runPosted();
    void runScheduler();
    void resumeRoutine(RoutineId id);
    void finishRoutine(RoutineId id);
    SceneObject& build(const ObjectSpec& spec, SceneObject* parent, std::vector<Deferred>& refs);
    void resolveDeferred(std::vector<Deferred>& refs, const std::string& file);
    SceneObject& instantiate(std::string_view templateName, SceneObject* parent,
                             std::optional<std::pair<Vec3, Quat>> pose);
    template <class F>
    void guard(Component& c, const char* step, F&& f);
    // Components, depth-first, parents before children: all of them, then those of the
    // kinds with a per-frame, late or GUI step (StepMask), which visit only components
    // that have had their first frame.
    enum Pass { kAllPass, kFramePass, kLatePass, kGuiPass, kPassCount };
    template <Pass P, class F>
    void forEachInOrder(F&& f);
    template <class F>
    void forEachSystem(F&& f);
    friend class SceneObject;
    void reparent(SceneObject& object, SceneObject* parent);
    SceneObject* findInRoots(const std::vector<Handle>& roots, std::string_view path) const;

    WorldConfig config_;
    std::uint64_t serial_;
    TypeRegistry types_;
    Services services_;
    Log log_;
    Time time_;
    Random random_;
    Input input_;
    std::unique_ptr<SceneFiles> files_;

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t liveObjects_ = 0;
    std::vector<Handle> sceneRoots_;
    std::vector<Handle> keptRoots_;
    std::string sceneName_;
    std::deque<std::string> pendingLoads_;
    std::vector<Handle> destroyQueue_;
    bool orderDirty_ = true;
    std::size_t deadRoots_ = 0;  // destroyed roots whose handles are still listed
    std::array<std::vector<Component*>, kPassCount> order_;
    std::vector<std::vector<Component*>> retiredOrder_;
    int passDepth_ = 0;
    std::vector<std::unique_ptr<SceneObject>> passGraveyard_;
    std::vector<System*> spareSystems_;
    std::vector<SceneObject*> spareTeardown_;
    bool firstFramesDue_ = false;  // a component was activated before its first-frame step
    std::vector<System*> systems_;
    double fixedAccumulator_ = 0;
    std::uint64_t transformEpoch_ = 0;
    bool trackMoves_ = false;
    std::vector<Handle> moved_;
    std::vector<std::shared_ptr<void>> adopted_;
    bool quitRequested_ = false;
    bool focused_ = true;
    bool building_ = false;

    std::unique_ptr<Scheduler> scheduler_;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

template <class T>
T* SceneObject::get() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* SceneObject::getInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = get<T>()) return t;
    for (auto* ch : children_)
        if (T* t = ch->getInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getAllInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : children_) {
        auto sub = ch->getAllInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T& SceneObject::add() {
    const TypeInfo& kind = world().types().of<T>();
    auto c = std::unique_ptr<Component>(new T());
    T* raw = static_cast<T*>(c.get());
    world().attachComponent(*this, std::move(c), kind);
    return *raw;
}

template <class T>
std::vector<T*> World::findAll() const {
    std::vector<T*> out;
    for (SceneObject* r : roots()) {
        auto sub = r->getAllInChildren<T>(false);
        for (T* t : sub)
            if (!t->object().destroyRequested()) out.push_back(t);
    }
    return out;
}

template <class T>
T* World::findFirst() const {
    for (SceneObject* r : roots())
        if (T* t = r->getInChildren<T>(false)) return t;
    return nullptr;
}

}  // namespace engine
