/*
 * Keeps objects and components behind generation-checked handles and runs their steps frame by
 * frame. Scenes and templates are built with building_ set, so fields and references are in place
 * before runCreation starts the first steps. frame() makes its passes over the order_ lists,
 * rebuilt when orderDirty_ is set, with the scheduler in between. Steps may create, move or
 * destroy objects, so loops go by index or look handles up again. destroy() marks and queues;
 * destroyNow() tears down, and memory a running pass may still read is held until the outermost
 * pass ends.
 */
#include "engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "engine/describe.hpp"
#include "engine/scene_file.hpp"

namespace engine {

// ---------------------------------------------------------------------------------
// Live worlds, so a Ref that outlives its world reads as empty instead of dangling.

namespace {
// Guards both the table of live worlds and the serial counter below.
std::mutex gLiveMutex;
// The serial of each living world by its address. A new world can land on a dead one's address;
// its different serial keeps the old world's handles from resolving in it.
std::unordered_map<const World*, std::uint64_t> gLiveWorlds;
// Starts at 1, leaving 0 for "no world", which is what worldSerialOf gives for null.
std::uint64_t gNextSerial = 1;

// Due times are sums of float steps; this keeps "1 s at 1/60 s steps" on frame 60.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// The pointer is used as a plain map key until the table confirms it, so a world that has been
// destroyed is not dereferenced. A null or dead world, a wrong serial and a stale handle all give
// null.
Entity* resolveHandle(World* world, std::uint64_t serial, Handle h) {
    if (!world) return nullptr;
    {
        std::lock_guard lock(gLiveMutex);
        auto it = gLiveWorlds.find(world);
        if (it == gLiveWorlds.end() || it->second != serial) return nullptr;
    }
    return world->lookup(h);
}

std::uint64_t worldSerialOf(const World* world) { return world ? world->serial() : 0; }

// ---------------------------------------------------------------------------------
// Scheduler: delayed calls, routine waits and delayed destruction.

struct World::Scheduler {
    enum class Kind { Call, Routine, Destroy };
    // Holds a time and an id, while the details sit in the map for its kind. Cancelling erases the
    // map record and leaves the entry in the heap, where it is popped later and finds nothing to
    // do.
    struct Entry {
        double due = 0;
        std::uint64_t seq = 0;
        Kind kind = Kind::Call;
        std::uint64_t id = 0;
        // Equal due times fall back to the push order. Used through std::greater, this makes the
        // priority queue hand out the earliest entry first.
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<>>;

    struct Call {
        Handle owner;
        std::string operation;
        // Seconds between repeats; with 0 or less a repeating call runs once per frame.
        double interval = 0;
        bool repeat = false;
    };
    struct RoutineRec {
        Routine::Handle h{};
        Handle owner{};
        // Set while the coroutine is being resumed. A coroutine may be destroyed only while
        // suspended, so finishRoutine then just sets `cancelled`.
        bool running = false;
        bool cancelled = false;
        std::int64_t readyFrame = 0;  // frame and condition waits
        std::function<bool()> condition;
    };

    // `scaled` is compared with time_.total(), which follows the time scale, and `unscaled` with
    // time_.unscaledTotal(), which does not.
    Heap scaled, unscaled;
    std::unordered_map<std::uint64_t, Call> calls;
    std::unordered_map<std::uint64_t, RoutineRec> routines;
    std::unordered_map<std::uint64_t, Handle> destroys;
    // Routines waiting for a frame or a condition, looked at once per scheduler pass instead of by
    // due time.
    std::vector<std::uint64_t> frameWaiters;
    std::vector<std::uint64_t> spareWaiters;  // the last pass's list, reused
    // Shared by routines, calls and delayed destructions. Starting at 1 lets startRoutine return 0
    // for "not started".
    std::uint64_t nextId = 1;
    std::uint64_t nextSeq = 1;
    bool inPass = false;

    // Entries made while the scheduler runs wait aside until the pass ends, so a zero
    // wait resumes next frame and never loops; a repeating call's catch-up goes straight in.
    std::vector<std::pair<Heap*, Entry>> madeInPass;

    void push(Heap& h, double due, Kind kind, std::uint64_t id, bool catchUp = false) {
        // The sequence number is taken here, so entries set aside during a pass keep their order
        // of creation once they reach the heap.
        Entry e{due, nextSeq++, kind, id};
        if (inPass && !catchUp)
            madeInPass.emplace_back(&h, e);
        else
            h.push(e);
    }
};

// A reference field met while building, whose target may not exist yet. `field` points into the
// spec, so the spec must outlive the list.
struct World::Deferred {
    Handle component;
    const FieldSpec* field;
    Handle holder;  // the object holding the field
};

// ---------------------------------------------------------------------------------

World::World(WorldConfig config)
    : config_(std::move(config)), random_(config_.seed), scheduler_(std::make_unique<Scheduler>()) {
    {
        std::lock_guard lock(gLiveMutex);
        serial_ = gNextSerial++;
        gLiveWorlds[this] = serial_;
    }
    files_ = std::make_unique<SceneFiles>(config_.contentDir, types_);
    slots_.emplace_back();  // index 0 is never handed out
}

// Walks copies of the root lists, since destroyNow may compact the originals while the loop runs.
void World::clear() {
    pendingLoads_.clear();
    // Scripts get their deactivation and destruction steps, kept objects last.
    for (auto* list : {&sceneRoots_, &keptRoots_})
        for (Handle h : std::vector<Handle>(*list))
            if (auto* o = static_cast<SceneObject*>(lookup(h))) destroyNow(*o);
    // The steps run above may have queued more objects through destroy().
    processDestroyQueue();
}

World::~World() {
    // Runs while the world is still in the live table, so a Ref used in a deactivation or
    // destruction step can still resolve.
    clear();
    while (!adopted_.empty()) adopted_.pop_back();
    // Routine frames are owned by hand through their handles, so those left after the teardown
    // have to be destroyed here.
    for (auto& [id, r] : scheduler_->routines)
        if (r.h) r.h.destroy();
    // Unlisted last; from here on a Ref into this world reads as empty.
    std::lock_guard lock(gLiveMutex);
    gLiveWorlds.erase(this);
}

// Gives an entity a slot, reusing the most recently freed one first. An object hands its ownership
// to the slot; a component comes with a null `owned`, as its object holds it.
Handle World::allocate(Entity* e, std::unique_ptr<SceneObject> owned) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.entity = e;
    s.owned = std::move(owned);
    // Carries the slot's current generation, so handles to an earlier occupant of the same index
    // do not match.
    Handle h{index, s.generation};
    e->world_ = this;
    e->handle_ = h;
    return h;
}

// Index 0, an index out of range and a stale handle are ignored, so releasing the same handle
// twice frees the slot once.
void World::release(Handle h) {
    if (h.index == 0 || h.index >= slots_.size()) return;
    Slot& s = slots_[h.index];
    if (s.generation != h.generation) return;
    s.entity = nullptr;
    // Raising the generation is what makes the old handles read as empty. A count that wraps round
    // to 0 moves on to 1.
    if (++s.generation == 0) s.generation = 1;
    auto owned = std::move(s.owned);  // deleted after the slot is free
    s.pending.reset();
    freeSlots_.push_back(h.index);
    // A pass running now may still hold this object's components: they stay, read as
    // destroyed, until the outermost pass ends.
    if (owned && passDepth_ > 0) passGraveyard_.push_back(std::move(owned));
}

// Resolves a handle in constant time. Once slot 5 is released its generation goes from 2 to 3, so
// a kept handle {5, 2} gives null even when a new entity lives there.
Entity* World::lookup(Handle h) const {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.entity : nullptr;
}

// --- Objects ---------------------------------------------------------------------

SceneObject& World::newObject(std::string name, SceneObject* parent) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject());
    SceneObject* o = owned.get();
    // The slot owns the object from here; `o` stays usable because the object itself does not
    // move.
    allocate(o, std::move(owned));
    o->name_ = std::move(name);
    o->parent_ = parent;
    if (parent) {
        parent->children_.push_back(o);
    } else {
        sceneRoots_.push_back(o->handle());
    }
    // An object under an inactive parent starts inactive whatever its own flag says.
    o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
    ++liveObjects_;
    // Marks the pass lists stale; the next pass to start rebuilds them.
    orderDirty_ = true;
    return *o;
}

SceneObject& World::create(std::string name, SceneObject* parent) { return newObject(std::move(name), parent); }

void World::attachComponent(SceneObject& object, std::unique_ptr<Component> c, const TypeInfo& kind) {
    Component* raw = c.get();
    allocate(raw, nullptr);
    raw->object_ = &object;
    raw->type_ = &kind;
    raw->time_ = &time_;
    // A component added to an object already marked for destruction must carry the mark itself,
    // since the passes test the component's flags and not the object's.
    raw->run_.objectDestroyRequested = object.destroyRequested_;
    object.components_.push_back(std::move(c));
    orderDirty_ = true;
    // During a build, or on an inactive object, the component is just attached; runCreation or
    // refreshActivation runs its steps later.
    if (!building_ && object.activeInHierarchy_ && !object.destroyRequested_) {
        createComponent(*raw);
        // Tested after onCreate, which may have disabled the component or destroyed its object.
        if (raw->enabled_ && !raw->run_.destroyed) activateComponent(*raw);
    }
}

// Runs one step of a component and turns a std::exception into a log line naming kind, step and
// object path, so one failing script does not end the pass for the rest. Other thrown types are
// not caught here.
template <class F>
void World::guard(Component& c, const char* step, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log_.error(c.kindName() + "." + step + " on '" + c.object().path() + "': " + e.what());
    }
}

void World::createComponent(Component& c) {
    if (c.created_) return;
    // Set before the step, so an enable or activation made inside onCreate does not run it a
    // second time.
    c.created_ = true;
    guard(c, "create", [&] { c.onCreate(); });
}

// Does nothing when already activated, so activation and deactivation steps alternate. A component
// that has not had its first frame raises firstFramesDue_, which makes frame() run the first-frame
// pass.
void World::activateComponent(Component& c) {
    if (c.run_.activated) return;
    c.run_.activated = true;
    if (!c.run_.firstFrameDone) firstFramesDue_ = true;
    guard(c, "activate", [&] { c.onActivate(); });
}

void World::deactivateComponent(Component& c, bool objectGoingInactive) {
    if (!c.run_.activated) return;
    c.run_.activated = false;
    // Disabling a single component leaves its routines running; they stop when the object goes
    // inactive or is torn down. Delayed calls are untouched either way and still run on an
    // inactive object.
    if (objectGoingInactive) stopRoutines(c);
    guard(c, "deactivate", [&] { c.onDeactivate(); });
}

namespace {
// Lists parents before their children, and as handles, because the steps run over the list may
// destroy some of its objects.
void collectSubtree(SceneObject& top, std::vector<Handle>& out) {
    out.push_back(top.handle());
    for (SceneObject* c : top.children()) collectSubtree(*c, out);
}
}  // namespace

void World::objectActivationChanged(SceneObject& object) { refreshActivation(object); }

// Brings activeInHierarchy_ up to date for a whole subtree and runs the steps that follow. Parents
// come first, so a child compares itself with a parent already settled. Objects whose state does
// not change get no step.
void World::refreshActivation(SceneObject& top) {
    std::vector<Handle> subtree;
    collectSubtree(top, subtree);
    for (Handle h : subtree) {
        auto* o = static_cast<SceneObject*>(lookup(h));
        if (!o) continue;
        bool want = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
        if (want == o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = want;
        // While building, just the flag is set; runCreation runs the steps once the references are
        // resolved.
        if (building_) continue;
        // Steps may add components; index, don't iterate.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (want) {
                // An earlier component's step may have asked for this object's destruction.
                if (o->destroyRequested_) break;
                createComponent(c);
                // onCreate may have disabled the component or switched its object off, so both are
                // tested again.
                if (c.enabled_ && o->activeInHierarchy_) activateComponent(c);
            } else {
                deactivateComponent(c, true);
            }
        }
    }
}

void World::componentEnabledChanged(Component& c) {
    SceneObject& o = *c.object_;
    // On an inactive object the new flag is simply kept, and refreshActivation reads it when the
    // object becomes active.
    if (building_ || c.run_.destroyed || !o.activeInHierarchy_) return;
    if (c.enabled_) {
        // Enabling has no effect once destruction is requested, while disabling still gets its
        // deactivation step.
        if (o.destroyRequested_) return;
        createComponent(c);
        activateComponent(c);
    } else {
        deactivateComponent(c, false);
    }
}

// Runs the steps held back during a build, parents before children. Each component is created and
// then activated before the next one's turn. Inactive objects are passed over; refreshActivation
// creates their components when they first become active.
void World::runCreation(SceneObject& top) {
    std::vector<Handle> subtree;
    collectSubtree(top, subtree);
    for (Handle h : subtree) {
        auto* o = static_cast<SceneObject*>(lookup(h));
        if (!o || !o->activeInHierarchy_ || o->destroyRequested_) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            createComponent(c);
            if (c.enabled_ && o->activeInHierarchy_ && !c.run_.destroyed) activateComponent(c);
        }
    }
}

// Puts the object last among the new parent's children, or among the scene's roots for null. A
// kept root loses its kept mark, even when it stays a root. The new parent must not be the object
// or lie below it, as the tree walks recurse through the children.
void World::reparent(SceneObject& object, SceneObject* parent) {
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
    } else {
        std::erase(sceneRoots_, object.handle());
        std::erase(keptRoots_, object.handle());
        object.kept_ = false;
    }
    object.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&object);
    } else {
        sceneRoots_.push_back(object.handle());
    }
    orderDirty_ = true;
    transformChanged(object);
    // Comes after the new links are in place, since activity is worked out from the new parent.
    refreshActivation(object);
}

// Swaps buffers with the caller, so the emptied one brings its capacity back for the next moves,
// and clears movedListed_ on the objects still alive.
void World::takeMoved(std::vector<Handle>& out) {
    out.clear();
    out.swap(moved_);
    for (Handle h : out)
        if (auto* o = static_cast<SceneObject*>(lookup(h))) o->movedListed_ = false;
}

void World::keepAcrossLoads(SceneObject& object) {
    // Keeping applies to whole trees: asking it of a child moves its root, with everything below,
    // to the list replaceScene leaves alone.
    SceneObject& root = object.root();
    if (root.kept_) return;
    root.kept_ = true;
    std::erase(sceneRoots_, root.handle());
    keptRoots_.push_back(root.handle());
    orderDirty_ = true;
}

// Kept roots come before the scene's, which sets the order of the passes and of find(). Handles of
// destroyed roots may still be in the lists and are skipped.
std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    out.reserve(keptRoots_.size() + sceneRoots_.size());
    for (auto* list : {&keptRoots_, &sceneRoots_})
        for (Handle h : *list)
            if (auto* o = static_cast<SceneObject*>(lookup(h))) out.push_back(o);
    return out;
}

namespace {
// Depth first, a parent before its children. An inactive object hides its whole branch, even
// children whose own flag is on.
SceneObject* findActiveByName(SceneObject& o, std::string_view name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (SceneObject* c : o.children())
        if (auto* f = findActiveByName(*c, name)) return f;
    return nullptr;
}
Component* findActiveKind(SceneObject& o, std::string_view kind) {
    if (!o.activeInHierarchy()) return nullptr;
    // Asking for the bare kind "Component" matches nothing.
    for (auto& c : o.components())
        if (c->type().isKind(kind) && kind != "Component") return c.get();
    for (SceneObject* ch : o.children())
        if (auto* f = findActiveKind(*ch, kind)) return f;
    return nullptr;
}
}  // namespace

SceneObject* World::find(std::string_view name) const {
    for (SceneObject* r : roots())
        if (auto* f = findActiveByName(*r, name)) return f;
    return nullptr;
}

Component* World::findFirstOfKind(std::string_view kind) const {
    for (SceneObject* r : roots())
        if (auto* f = findActiveKind(*r, kind)) return f;
    return nullptr;
}

// For "Hud/Top/Score" the root must be named "Hud" and "Top/Score" goes to its findChild. When
// several roots share the name, each is tried until one has the rest of the path.
SceneObject* World::findInRoots(const std::vector<Handle>& roots, std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (Handle h : roots) {
        auto* o = static_cast<SceneObject*>(lookup(h));
        if (!o || o->name() != first) continue;
        if (rest.empty()) return o;
        if (auto* f = o->findChild(rest)) return f;
    }
    return nullptr;
}

// Prefers the scene's roots to the kept ones, the reverse of find(), and does not ask whether the
// root is active.
SceneObject* World::findPath(std::string_view path) const {
    if (auto* o = findInRoots(sceneRoots_, path)) return o;
    return findInRoots(keptRoots_, path);
}

// --- Destruction -----------------------------------------------------------------

void World::destroy(SceneObject& object, double delay) {
    // A delayed destruction is measured in scaled time and leaves the object unmarked and working
    // until then. It holds a handle, so an object destroyed earlier by other means is skipped when
    // the entry falls due.
    if (delay > 0) {
        std::uint64_t id = scheduler_->nextId++;
        scheduler_->destroys[id] = object.handle();
        scheduler_->push(scheduler_->scaled, time_.total() + delay, Scheduler::Kind::Destroy, id);
        return;
    }
    // A repeated request is dropped, so the object is not queued twice.
    if (object.destroyRequested_) return;
    std::vector<Handle> subtree;
    collectSubtree(object, subtree);
    // The whole subtree is marked at once, so passes skip it from here on, although it is torn
    // down later by processDestroyQueue.
    for (Handle h : subtree) markDestroyRequested(*static_cast<SceneObject*>(lookup(h)));
    destroyQueue_.push_back(object.handle());
}

void World::markDestroyRequested(SceneObject& o) {
    o.destroyRequested_ = true;
    // The passes read it from each component, whose line they load anyway.
    for (auto& c : o.components_) c->run_.objectDestroyRequested = true;
}

namespace {
void collectObjects(SceneObject& top, std::vector<SceneObject*>& out) {
    out.push_back(&top);
    for (SceneObject* c : top.children()) collectObjects(*c, out);
}
}  // namespace

// Tears down a tree in phases: mark, deactivate, run the destroy steps, tell the systems, detach
// and free. Each phase covers the whole tree before the next begins, so a destroy step can still
// reach the tree's other objects.
void World::destroyNow(SceneObject& top) {
    // The list of a previous teardown is reused, so replacing a scene of many roots does
    // not allocate one per root; a teardown nested in a step finds it taken and makes its own.
    std::vector<SceneObject*> objs = std::move(spareTeardown_);
    objs.clear();
    collectObjects(top, objs);
    for (SceneObject* o : objs) markDestroyRequested(*o);
    for (SceneObject* o : objs) {
        if (!o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = false;
        for (std::size_t i = 0; i < o->components_.size(); ++i) deactivateComponent(*o->components_[i], true);
    }
    for (SceneObject* o : objs) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            stopRoutines(c);
            cancelCalls(c, {});
            // A component that never ran onCreate gets no onDestroy and is just flagged as
            // destroyed. The flag is set before the step so that a nested teardown does not run it
            // again.
            if (c.created_ && !c.run_.destroyed) {
                c.run_.destroyed = true;
                guard(c, "destroy", [&] { c.onDestroy(); });
            }
            c.run_.destroyed = true;
        }
    }
    // Systems are told while the objects are still allocated and linked to their parents, so they
    // can look at the tree.
    for (SceneObject* o : objs)
        for (System* s : systems_) s->objectDestroyed(*o);

    // Read before the detaching below clears the parent, as only roots leave a dead handle in the
    // root lists.
    const bool wasRoot = !top.parent_;
    if (top.parent_) {
        std::erase(top.parent_->children_, &top);
        top.parent_ = nullptr;
    }
    orderDirty_ = true;
    // Children first, so nothing is deleted while something still points at it.
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
        SceneObject* o = *it;
        for (auto& c : o->components_) {
            stopRoutines(*c);  // a step above may have started one
            release(c->handle());
        }
        o->children_.clear();
        --liveObjects_;
        release(o->handle());
    }
    objs.clear();
    spareTeardown_ = std::move(objs);
    // A root's handle stays in its list, reading as empty, until half the lists are
    // such; erasing each at once made tearing down N roots cost N².
    if (wasRoot && ++deadRoots_ * 2 > sceneRoots_.size() + keptRoots_.size()) compactRoots();
}

// Drops the handles of destroyed roots. With 10 roots listed, destroying the sixth gives 6 * 2 =
// 12 > 10 and brings destroyNow here.
void World::compactRoots() {
    auto dead = [this](Handle h) { return lookup(h) == nullptr; };
    std::erase_if(sceneRoots_, dead);
    std::erase_if(keptRoots_, dead);
    deadRoots_ = 0;
}

// Works in batches, as a destroy step may queue further objects. The loop runs until the queue
// stays empty, so those go in the same frame.
void World::processDestroyQueue() {
    while (!destroyQueue_.empty()) {
        std::vector<Handle> batch;
        batch.swap(destroyQueue_);
        for (Handle h : batch)
            if (auto* o = static_cast<SceneObject*>(lookup(h))) destroyNow(*o);
    }
}

// --- Routines and delayed calls --------------------------------------------------

RoutineId World::startRoutine(Component& owner, Routine routine) {
    // From here the coroutine frame belongs to the world, which must destroy it by hand, also when
    // the start is refused.
    auto h = routine.release();
    if (!h) return 0;
    SceneObject& o = *owner.object_;
    if (owner.run_.destroyed || !o.activeInHierarchy_ || o.destroyRequested_) {
        h.destroy();
        log_.error("routine of " + owner.kindName() + " on '" + o.path() + "' not started: the object is inactive");
        return 0;
    }
    RoutineId id = scheduler_->nextId++;
    auto& rec = scheduler_->routines[id];
    rec.h = h;
    rec.owner = owner.handle();
    auto& ids = pendingFor(owner).routines;
    // Ids of finished routines are swept out at each start, so the list does not grow with all the
    // routines a component has ever run.
    std::erase_if(ids, [&](RoutineId r) { return !scheduler_->routines.contains(r); });
    ids.push_back(id);
    // Runs the routine up to its first wait within this call, so it may already be finished when
    // its id is returned.
    resumeRoutine(id);
    return id;
}

// Runs a routine to its next wait and files it by the kind of that wait. If its owner is gone,
// inactive or marked for destruction, the routine is ended instead of resumed.
void World::resumeRoutine(RoutineId id) {
    auto it = scheduler_->routines.find(id);
    if (it == scheduler_->routines.end()) return;
    auto* owner = static_cast<Component*>(lookup(it->second.owner));
    if (!owner || owner->run_.destroyed || !owner->object_->activeInHierarchy_ || owner->object_->destroyRequested_) {
        finishRoutine(id);
        return;
    }
    Scheduler::RoutineRec* rec = &it->second;
    // Lets a routine stop itself or deactivate its own object: finishRoutine then marks it, and
    // the check after the resume ends it.
    rec->running = true;
    rec->h.resume();
    rec = &scheduler_->routines.at(id);  // references survive rehashing; re-find for clarity
    rec->running = false;
    auto& promise = rec->h.promise();
    // A routine that threw is over: the error is logged and the record removed.
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            log_.error("routine of " + owner->kindName() + " on '" + owner->object_->path() + "': " + e.what());
        }
        finishRoutine(id);
        return;
    }
    if (rec->cancelled || rec->h.done()) {
        finishRoutine(id);
        return;
    }
    Wait& w = promise.wait;
    switch (w.kind) {
        case Wait::Kind::Scaled:
            // A negative wait counts as zero.
            scheduler_->push(scheduler_->scaled, time_.total() + std::max(0.0, w.seconds), Scheduler::Kind::Routine,
                             id);
            break;
        case Wait::Kind::Unscaled:
            scheduler_->push(scheduler_->unscaled, time_.unscaledTotal() + std::max(0.0, w.seconds),
                             Scheduler::Kind::Routine, id);
            break;
        case Wait::Kind::Until:
            // The condition moves to the record, and the wait goes on as a next-frame one, so it
            // is first tested on the next frame.
            rec->condition = std::move(w.condition);
            [[fallthrough]];
        case Wait::Kind::NextFrame:
        case Wait::Kind::None:
            // A wait begun in frame 10 is ready from frame 11. Without this number, a routine
            // started in frame 10's onFrame would be resumed by the scheduler later in that same
            // frame.
            rec->readyFrame = time_.frameCount() + 1;
            scheduler_->frameWaiters.push_back(id);
            break;
    }
    w = Wait{};
}

void World::finishRoutine(RoutineId id) {
    auto it = scheduler_->routines.find(id);
    if (it == scheduler_->routines.end()) return;
    if (it->second.running) {
        it->second.cancelled = true;  // destroyed once it hands control back
        return;
    }
    // Destroying the frame runs the destructors of the routine's local objects.
    if (it->second.h) it->second.h.destroy();
    scheduler_->routines.erase(it);
}

// An id belonging to another component is ignored.
void World::stopRoutine(Component& owner, RoutineId id) {
    auto it = scheduler_->routines.find(id);
    if (it != scheduler_->routines.end() && it->second.owner == owner.handle()) finishRoutine(id);
}

void World::stopRoutines(Component& owner) {
    Pending* pending = pendingOf(owner);
    if (!pending) return;
    // Taken out of the component's list first, as destructors run by finishRoutine may reach this
    // list again.
    auto ids = std::move(pending->routines);
    pending->routines.clear();
    for (RoutineId id : ids) finishRoutine(id);
}

// The operation is checked now, so an unknown name or one that takes an argument throws at the
// caller rather than when the call falls due.
void World::schedule(Component& owner, std::string_view operation, double delay, double interval, bool repeat) {
    const OperationInfo* op = owner.type().operation(operation);
    if (!op) throw OperationError("unknown operation " + owner.kindName() + "." + std::string(operation));
    if (op->argKind != Arg::Kind::None)
        throw OperationError(owner.kindName() + "." + std::string(operation) +
                             " takes an argument; delayed calls pass none");
    if (owner.run_.destroyed) return;
    std::uint64_t id = scheduler_->nextId++;
    scheduler_->calls[id] = Scheduler::Call{owner.handle(), std::string(operation), interval, repeat};
    auto& ids = pendingFor(owner).calls;
    std::erase_if(ids, [&](std::uint64_t c) { return !scheduler_->calls.contains(c); });
    ids.push_back(id);
    // Delay 0 asked for in onFrame runs later in the same frame; asked for from within the
    // scheduler, it runs in the next one. A negative delay counts as 0.
    scheduler_->push(scheduler_->scaled, time_.total() + std::max(0.0, delay), Scheduler::Kind::Call, id);
}

// An empty operation cancels all the owner's calls. Ids of calls that have already run are swept
// out on the way.
void World::cancelCalls(Component& owner, std::string_view operation) {
    Pending* pending = pendingOf(owner);
    if (!pending) return;
    std::erase_if(pending->calls, [&](std::uint64_t id) {
        auto it = scheduler_->calls.find(id);
        if (it == scheduler_->calls.end()) return true;
        if (!operation.empty() && it->second.operation != operation) return false;
        scheduler_->calls.erase(it);
        return true;
    });
}

// An empty operation asks for any call. A single call's record is erased before it runs, so inside
// its own operation it no longer counts as pending; a repeating one counts until cancelled.
bool World::isCallPending(const Component& owner, std::string_view operation) const {
    const Pending* pending = pendingOf(owner);
    if (!pending) return false;
    for (std::uint64_t id : pending->calls) {
        auto it = scheduler_->calls.find(id);
        if (it != scheduler_->calls.end() && (operation.empty() || it->second.operation == operation)) return true;
    }
    return false;
}

std::size_t World::pendingRoutineCount() const { return scheduler_->routines.size(); }
std::size_t World::pendingCallCount() const { return scheduler_->calls.size(); }

// --- Scenes ----------------------------------------------------------------------

void World::loadScene(std::string name) { pendingLoads_.push_back(std::move(name)); }

std::vector<std::string> World::buildScenes() const {
    auto file = config_.contentDir / "scenes" / "build.json";
    std::ifstream in(file);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    // Parsing without exceptions gives a discarded value for malformed text, which the check below
    // reports together with the file's name.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw SceneError(file.string() + ": expected {\"scenes\": [names]}");
    std::vector<std::string> out;
    for (auto& s : doc["scenes"]) {
        if (!s.is_string()) throw SceneError(file.string() + ": scene names are strings");
        out.push_back(s.get<std::string>());
    }
    return out;
}

// Takes one queued load per frame. The file is read before anything is destroyed, so when it fails
// the current scene stays, and the error goes to the log and to onSceneLoadFailed.
void World::processSceneLoad() {
    if (pendingLoads_.empty()) return;
    std::string name = std::move(pendingLoads_.front());
    pendingLoads_.pop_front();
    SceneSpec spec;
    try {
        spec = files_->loadScene(name);
    } catch (const SceneError& e) {
        log_.error(std::string("scene '") + name + "' not loaded: " + e.what());
        if (onSceneLoadFailed) onSceneLoadFailed(name, e.what());
        return;
    }
    replaceScene(spec);
}

void World::replaceScene(const SceneSpec& spec) {
    // Walks a copy, as destroyNow may compact sceneRoots_. Kept roots are not in this list and
    // survive.
    for (Handle h : std::vector<Handle>(sceneRoots_))
        if (auto* o = static_cast<SceneObject*>(lookup(h))) destroyNow(*o);
    sceneName_ = spec.name;
    std::vector<Deferred> refs;
    std::vector<Handle> newRoots;
    // Holds back all create and activate steps until the whole scene stands and its references are
    // set.
    building_ = true;
    newRoots.reserve(spec.objects.size());
    sceneRoots_.reserve(sceneRoots_.size() + spec.objects.size());
    for (const ObjectSpec& o : spec.objects) newRoots.push_back(build(o, nullptr, refs).handle());
    resolveDeferred(refs, spec.file.string());
    building_ = false;
    // Goes by handle, since a step of one root may destroy another before its turn.
    for (Handle h : newRoots)
        if (auto* o = static_cast<SceneObject*>(lookup(h))) runCreation(*o);
    if (onSceneLoaded) onSceneLoaded(sceneName_);
}

SceneObject& World::build(const ObjectSpec& spec, SceneObject* parent, std::vector<Deferred>& refs) {
    SceneObject& o = newObject(spec.name, parent);
    o.tag_ = spec.tag;
    o.layer_ = spec.layer;
    o.activeSelf_ = spec.active;
    // Worked out again because newObject did so before the spec's own active flag was known.
    o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    o.localPosition_ = spec.position;
    // Most objects are not turned: their rotation is the identity, with no sines to take.
    o.localRotation_ = spec.rotation == Vec3{} ? Quat{} : Quat::euler(spec.rotation);
    o.localScale_ = spec.scale;
    o.components_.reserve(spec.components.size());
    o.children_.reserve(spec.children.size());
    for (const ComponentSpec& cs : spec.components) {
        // With building_ set, this attaches the component without running its steps.
        Component& c = o.add(*cs.kind);
        c.enabled_ = cs.enabled;
        for (const FieldSpec& f : cs.fields) {
            // The target may be an object built later, so references wait for resolveDeferred.
            if (f.field->isReference) {
                refs.push_back({c.handle(), &f, o.handle()});
                continue;
            }
            struct NoRefs : RefResolver {
                SceneObject* resolve(std::string_view) override { return nullptr; }
            } none;
            // A bad value costs one field: it is logged and building goes on.
            try {
                f.field->set(c, f.value, none);
            } catch (const FieldError& e) {
                log_.error("object '" + o.path() + "': field '" + cs.kind->name() + "." + f.field->name +
                           "': " + e.what());
            }
        }
    }
    for (const ObjectSpec& child : spec.children) build(child, &o, refs);
    return o;
}

void World::resolveDeferred(std::vector<Deferred>& refs, const std::string& file) {
    struct Resolver : RefResolver {
        World* world;
        SceneObject* base;
        // Without a base the path starts at the scene's roots, kept ones excluded. With one it is
        // relative to the base, and an empty path or "." means the base itself.
        SceneObject* resolve(std::string_view path) override {
            if (!base) return world->findInRoots(world->sceneRoots_, path);
            return path.empty() || path == "." ? base : base->findChild(path);
        }
    } r;
    r.world = this;
    for (Deferred& d : refs) {
        auto* c = static_cast<Component*>(lookup(d.component));
        auto* holder = static_cast<SceneObject*>(lookup(d.holder));
        if (!c || !holder) continue;
        r.base = nullptr;
        // 0 resolves from the object holding the field, 2 from its grandparent; the climb stops at
        // the root. A negative value means a path from the scene's roots.
        if (d.field->contextUp >= 0) {
            r.base = holder;
            for (int i = 0; i < d.field->contextUp && r.base->parent(); ++i) r.base = r.base->parent();
        }
        try {
            d.field->field->set(*c, d.field->value, r);
        } catch (const FieldError& e) {
            log_.error(file + ": object '" + holder->path() + "': field '" + c->kindName() + "." +
                       d.field->field->name + "': " + e.what());
        }
    }
}

SceneObject& World::instantiate(std::string_view templateName, SceneObject* parent) {
    return instantiate(templateName, parent, std::nullopt);
}

SceneObject& World::instantiate(std::string_view templateName, SceneObject* parent, Vec3 position, Quat rotation) {
    return instantiate(templateName, parent, std::make_optional(std::make_pair(position, rotation)));
}

// The other overloads end up here. The pose is set before the references and the creation steps,
// so onCreate sees the final position.
SceneObject& World::instantiate(std::string_view templateName, SceneObject* parent,
                                std::optional<std::pair<Vec3, Quat>> pose) {
    const ObjectSpec& spec = files_->loadTemplate(templateName);
    std::vector<Deferred> refs;
    bool wasBuilding = building_;
    building_ = true;
    SceneObject& o = build(spec, parent, refs);
    if (pose) {
        o.setPosition(pose->first);
        o.setRotation(pose->second);
    }
    resolveDeferred(refs, files_->templatePath(templateName).string());
    // Puts back the earlier value instead of false, so a call made during another build does not
    // let steps start too soon.
    building_ = wasBuilding;
    if (!building_) runCreation(o);
    return o;
}

// --- Frame -----------------------------------------------------------------------

void World::appendOrder(SceneObject& o) {
    // A component goes into the kAllPass list and into one list for each step its kind declares,
    // so the step passes do not visit components without that step. Its own object comes before
    // the children.
    for (auto& c : o.components_) {
        Component* e = c.get();
        unsigned steps = c->type_->steps();
        order_[kAllPass].push_back(e);
        if (steps & kFrameStep) order_[kFramePass].push_back(e);
        if (steps & kLateFrameStep) order_[kLatePass].push_back(e);
        if (steps & kGuiStep) order_[kGuiPass].push_back(e);
    }
    for (SceneObject* ch : o.children_) appendOrder(*ch);
}

void World::rebuildOrder() {
    // A pass still running reads its list's buffer; it is kept until the last pass ends.
    if (passDepth_ > 0)
        for (auto& list : order_) retiredOrder_.push_back(std::move(list));
    // Emptied also after the move above, as a moved-from vector's content is unspecified.
    for (auto& list : order_) list.clear();
    for (SceneObject* r : roots()) appendOrder(*r);
    orderDirty_ = false;
}

template <World::Pass P, class F>
void World::forEachInOrder(F&& f) {
    constexpr Pass pass = P;
    // One load of the four run flags, compared at once: activated, not being destroyed,
    // and for the step passes past the first frame.
    using Flags = Component::RunFlags;
    static_assert(sizeof(Flags) == sizeof(std::uint32_t));
    // For kAllPass the first-frame flag is left out of the mask, so components still waiting for
    // their first frame are visited too. The first-frame pass depends on that.
    constexpr bool started = P != kAllPass;
    // The compilers' builtin: the browser build's standard library has no std::bit_cast yet.
    constexpr auto mask = __builtin_bit_cast(std::uint32_t, (Flags{true, started, true, true}));
    constexpr auto want = __builtin_bit_cast(std::uint32_t, (Flags{true, started, false, false}));
    if (orderDirty_) rebuildOrder();
    // The list is read in place: components added meanwhile wait for the next pass, and
    // a rebuild from a nested pass (a quit from a click) retires the buffer, never frees it.
    // Objects destroyed meanwhile are freed only when the outermost pass ends, so no entry
    // dangles: their components read as destroyed.
    Component* const* it = order_[pass].data();
    Component* const* const end = it + order_[pass].size();
    struct Depth {
        World& w;
        explicit Depth(World& world) : w(world) { ++w.passDepth_; }
        ~Depth() {
            // Nested passes leave the retired buffers and dead objects alone, as an outer loop may
            // still read them.
            if (--w.passDepth_ > 0) return;
            w.retiredOrder_.clear();
            // Moved out before being freed, so the destructors run with the member already empty.
            auto dead = std::move(w.passGraveyard_);
            w.passGraveyard_.clear();
        }
    } depth(*this);
    for (; it != end; ++it) {
        Component* c = *it;
        std::uint32_t flags;
        // Read afresh for each entry, so a component deactivated or destroyed earlier in this pass
        // is skipped.
        std::memcpy(&flags, &c->run_, sizeof flags);
        if ((flags & mask) != want) continue;
        f(*c);
    }
}

// Hands work over from another thread; it runs on the thread that calls frame(), at its next
// runPosted.
void World::post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void World::runPosted() {
    std::vector<std::function<void()>> fns;
    {
        std::lock_guard lock(postMutex_);
        // Swapped out under the lock and run without it, so a function may itself post; that work
        // waits for the next frame.
        fns.swap(posted_);
    }
    for (auto& fn : fns) fn();
}

void World::addSystem(System* system) { systems_.push_back(system); }
void World::removeSystem(System* system) { std::erase(systems_, system); }

template <class F>
void World::forEachSystem(F&& f) {
    // The systems of the step's start, as a copy kept between frames: no allocation.
    std::vector<System*> list = std::move(spareSystems_);
    // A system added during the step joins from the next one.
    list.assign(systems_.begin(), systems_.end());
    for (System* s : list) f(*s);
    spareSystems_ = std::move(list);
}

void World::frame(double unscaledDt) {
    // A negative step counts as 0 and a long stall is cut to kMaxFrameStep. Unscaled time is
    // clamped as well, so it can fall behind the wall clock.
    double step = std::clamp(unscaledDt, 0.0, Time::kMaxFrameStep);
    time_.unscaledDt_ = step;
    time_.dt_ = step * time_.scale_;
    time_.unscaledTotal_ += step;
    time_.total_ += time_.dt_;
    ++time_.frameCount_;

    // 1. Scene load, and work posted from other threads.
    processSceneLoad();
    runPosted();

    // 2. First-frame steps, when something has been activated since the last ones.
    if (firstFramesDue_) {
        // Cleared before the pass, so a component activated during it raises the flag again and
        // gets its first frame next time.
        firstFramesDue_ = false;
        forEachInOrder<kAllPass>([&](Component& c) {
            if (c.run_.firstFrameDone) return;
            c.run_.firstFrameDone = true;
            guard(c, "firstFrame", [&] { c.onFirstFrame(); });
        });
    }

    // 3. Fixed steps of scaled time.
    fixedAccumulator_ += time_.dt_;
    int fixedSteps = 0;
    // Time worth 2.5 fixed steps runs two and carries the half over to the next frame. The cap of
    // 16 bounds the work of a single frame.
    while (fixedAccumulator_ + kTimeEpsilon >= Time::kFixedStep && fixedSteps < 16) {
        fixedAccumulator_ -= Time::kFixedStep;
        ++fixedSteps;
        forEachSystem([](System& s) { s.fixedStep(Time::kFixedStep); });
    }
    // At the cap the time left over is dropped, so a slow frame does not hand its backlog to the
    // next one.
    if (fixedSteps == 16) fixedAccumulator_ = 0;

    // 4. Per-frame steps, for scripts that have had their first frame.
    forEachInOrder<kFramePass>([&](Component& c) { guard(c, "frame", [&] { c.onFrame(); }); });

    // 5. Delayed calls and routines.
    runScheduler();

    // 6. Animation, then late per-frame steps.
    forEachSystem([](System& s) { s.animate(); });
    forEachInOrder<kLatePass>([&](Component& c) { guard(c, "lateFrame", [&] { c.onLateFrame(); }); });

    // 7. Rendering and the immediate-mode GUI pass.
    forEachSystem([](System& s) { s.render(); });

    // 8. Destruction.
    processDestroyQueue();
}

// Not called by frame() directly. Being a step pass, it leaves out components that have not had
// their first frame.
void World::runGui() {
    forEachInOrder<kGuiPass>([&](Component& c) { guard(c, "gui", [&] { c.onGui(); }); });
}

// Runs what is due in scaled time, then in unscaled time, then looks once at the routines waiting
// for a frame or a condition.
void World::runScheduler() {
    Scheduler& s = *scheduler_;
    s.inPass = true;

    auto drain = [&](Scheduler::Heap& heap, double now) {
        while (!heap.empty() && heap.top().due <= now + kTimeEpsilon) {
            // Copied and popped before it is handled, because handling may push to the same heap.
            Scheduler::Entry e = heap.top();
            heap.pop();
            switch (e.kind) {
                case Scheduler::Kind::Routine:
                    resumeRoutine(e.id);
                    break;
                case Scheduler::Kind::Destroy: {
                    auto it = s.destroys.find(e.id);
                    if (it == s.destroys.end()) break;
                    Handle target = it->second;
                    s.destroys.erase(it);
                    if (auto* o = static_cast<SceneObject*>(lookup(target))) destroy(*o);
                    break;
                }
                case Scheduler::Kind::Call: {
                    auto it = s.calls.find(e.id);
                    if (it == s.calls.end()) break;
                    auto* owner = static_cast<Component*>(lookup(it->second.owner));
                    // The call is dropped when its owner is gone or about to go; an owner that is
                    // merely inactive or disabled still gets it.
                    if (!owner || owner->run_.destroyed || owner->object_->destroyRequested_) {
                        s.calls.erase(it);
                        break;
                    }
                    // Copied, as the record may be erased before or during the call.
                    std::string op = it->second.operation;
                    if (it->second.repeat) {
                        // The next run is counted from the due time, not from now. Due at 1.0 with
                        // interval 0.1, a pass at 1.25 runs the call for 1.0, 1.1 and 1.2 and
                        // leaves it due at 1.3.
                        double interval = it->second.interval;
                        if (interval > 0)
                            s.push(heap, e.due + interval, Scheduler::Kind::Call, e.id, true);
                        else
                            s.push(heap, now, Scheduler::Kind::Call, e.id);
                    } else {
                        s.calls.erase(it);
                    }
                    // The next repeat is queued by now, so an operation that cancels itself erases
                    // the record, and the queued entry then finds nothing.
                    guard(*owner, op.c_str(), [&] { owner->type().call(*owner, op); });
                    break;
                }
            }
        }
    };
    drain(s.scaled, time_.total());
    drain(s.unscaled, time_.unscaledTotal());

    std::vector<std::uint64_t> waiters = std::move(s.spareWaiters);
    waiters.clear();
    // Taken out first, so routines that wait again during the loop land in the fresh list and are
    // looked at next frame.
    waiters.swap(s.frameWaiters);
    for (std::uint64_t id : waiters) {
        auto it = s.routines.find(id);
        if (it == s.routines.end()) continue;
        auto& rec = it->second;
        bool ready = time_.frameCount() >= rec.readyFrame;
        if (ready && rec.condition) {
            auto* owner = static_cast<Component*>(lookup(rec.owner));
            // A condition that throws is logged and counts as not met, so it is asked again next
            // frame. When the owner is gone the routine counts as ready, and resumeRoutine ends
            // it.
            bool ok = false;
            if (owner) guard(*owner, "routine condition", [&] { ok = rec.condition(); });
            ready = ok || !owner;
        }
        if (ready) {
            s.routines.at(id).condition = nullptr;
            resumeRoutine(id);
        } else {
            s.frameWaiters.push_back(id);
        }
    }
    s.spareWaiters = std::move(waiters);
    s.inPass = false;
    // Entries made during the pass join the heaps now; any already due run in the next frame's
    // pass.
    for (auto& [heap, e] : s.madeInPass) heap->push(e);
    s.madeInPass.clear();
}

void World::sendTriggerEnter(SceneObject& self, SceneObject& other) {
    // Reads as empty once a step has destroyed `other`, which keeps the remaining components from
    // being handed a dead object.
    Ref<SceneObject> otherRef(other);
    for (std::size_t i = 0; i < self.components_.size(); ++i) {
        Component& c = *self.components_[i];
        if (!c.run_.activated || c.run_.destroyed || self.destroyRequested_ || !otherRef) continue;
        guard(c, "triggerEnter", [&] { c.onTriggerEnter(other); });
    }
}

void World::sendTriggerLeave(SceneObject& self, SceneObject& other) {
    Ref<SceneObject> otherRef(other);
    // Goes by index, as a step may add components and move the vector's storage.
    for (std::size_t i = 0; i < self.components_.size(); ++i) {
        Component& c = *self.components_[i];
        if (!c.run_.activated || c.run_.destroyed || self.destroyRequested_ || !otherRef) continue;
        guard(c, "triggerLeave", [&] { c.onTriggerLeave(other); });
    }
}

// Activated components get onQuit, those still before their first frame included, and then the
// flag is raised. Nothing is destroyed here.
void World::quit() {
    forEachInOrder<kAllPass>([&](Component& c) { guard(c, "quit", [&] { c.onQuit(); }); });
    quitRequested_ = true;
}

void World::setFocused(bool focused) {
    // Repeating the current state is ignored, so components hear of changes alone.
    if (focused == focused_) return;
    focused_ = focused;
    forEachInOrder<kAllPass>([&](Component& c) { guard(c, "focus", [&] { c.onFocus(focused); }); });
}

}  // namespace engine
