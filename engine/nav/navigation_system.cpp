/*
 * Keeps one navigation mesh for the world's static geometry and drives the agents that walk on it.
 * The mesh is built lazily: animate asks for it each frame while there are agents, and a stale one
 * is rebuilt first. Agents join and leave through add and remove, and ask for paths through
 * request, which puts them in an urgent or a refresh queue. Each frame places the agents, runs a
 * limited number of queued searches, then advances the agents.
 */
#include "engine/nav/navigation_system.hpp"

#include <climits>

#include "engine/nav/nav_agent.hpp"

namespace engine {

namespace {

// The index fills the high half and the generation the low one: index 3, generation 2 gives
// 0x300000002. A later object reusing the index under another generation therefore does not match.
std::uint64_t keyOf(Handle h) { return (static_cast<std::uint64_t>(h.index) << 32) | h.generation; }

}  // namespace

NavigationSystem::NavigationSystem(World& world, NavMeshSettings settings) : world_(world), settings_(settings) {
    world_.types().of<NavAgent>();
    world_.addSystem(this);
    world_.services().set<NavigationSystem>(this);
    // Agents already active (made before this system) join now.
    for (NavAgent* a : world_.findAll<NavAgent>())
        if (a->isActiveAndEnabled() && !a->system_) add(*a);
}

NavigationSystem::~NavigationSystem() {
    for (NavAgent* a : agents_) {
        a->system_ = nullptr;
        a->queued_ = NavAgent::Queued::No;
    }
    // A system made later may have taken over the service entry, which must then stay.
    if (world_.services().find<NavigationSystem>() == this) world_.services().set<NavigationSystem>(nullptr);
    world_.removeSystem(this);
}

void NavigationSystem::add(NavAgent& agent) {
    if (agent.system_ == this) return;
    agent.system_ = this;
    agent.slot_ = agents_.size();
    agents_.push_back(&agent);
    if (agent.needsPath_) request(agent, true);
}

// Constant time: the last agent moves into the freed slot, so the order of agents changes. With A,
// B, C, removing A leaves C, B, and C's slot_ becomes 0. slot_ must always equal the agent's index
// in agents_.
void NavigationSystem::remove(NavAgent& agent) {
    if (agent.system_ != this) return;
    NavAgent* last = agents_.back();
    agents_[agent.slot_] = last;
    last->slot_ = agent.slot_;
    agents_.pop_back();
    agent.system_ = nullptr;
    agent.queued_ = NavAgent::Queued::No;  // its queue entries are skipped from now on
}

// An agent waiting for a refresh can be raised to urgent, but not the reverse. Its old refresh
// entry stays behind and is dropped in runSearches, because queued_ no longer matches that queue.
void NavigationSystem::request(NavAgent& agent, bool urgent) {
    if (urgent) {
        if (agent.queued_ == NavAgent::Queued::Urgent) return;
        agent.queued_ = NavAgent::Queued::Urgent;
        urgent_.emplace_back(&agent);
    } else {
        if (agent.queued_ != NavAgent::Queued::No) return;
        agent.queued_ = NavAgent::Queued::Refresh;
        refresh_.emplace_back(&agent);
    }
}

bool NavigationSystem::stale() const { return !built_ || dirty_ || builtScene_ != world_.sceneName(); }

const NavMesh& NavigationSystem::mesh() {
    if (stale()) buildNow();
    return mesh_;
}

void NavigationSystem::rebuild() { buildNow(); }

// Only sets the flag, so many objects destroyed together cost one rebuild, at the next call of
// mesh().
void NavigationSystem::objectDestroyed(SceneObject& object) {
    if (contributors_.contains(keyOf(object.handle()))) dirty_ = true;
}

void NavigationSystem::buildNow() {
    TriangleMesh geometry;
    contributors_.clear();
    std::size_t sources = 0;
    auto collect = [&](auto& self, SceneObject& o) -> void {
        // Returning here also leaves out all the children of the object.
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            auto* g = dynamic_cast<const StaticGeometry*>(c.get());
            if (!g || !g->isStaticGeometry()) continue;
            const std::size_t v0 = geometry.vertices.size(), i0 = geometry.indices.size();
            g->appendWorldTriangles(geometry);
            // Indices must be absolute and within the source's own vertices: with 100 vertices
            // before it and 4 added, only 100 to 103 pass.
            bool ok = geometry.vertices.size() >= v0 && geometry.indices.size() >= i0 &&
                      (geometry.indices.size() - i0) % 3 == 0;
            for (std::size_t i = i0; ok && i < geometry.indices.size(); ++i)
                ok = geometry.indices[i] >= static_cast<int>(v0) &&
                     geometry.indices[i] < static_cast<int>(geometry.vertices.size());
            if (!ok) {
                // One bad source must not take the whole level's navigation with it.
                geometry.vertices.resize(v0);
                geometry.indices.resize(i0);
                world_.log().error("navigation: geometry of " + c->kindName() + " on '" + o.path() +
                                   "' skipped: its triangles name vertices it did not add");
                continue;
            }
            contributors_.insert(keyOf(o.handle()));
            ++sources;
        }
        for (SceneObject* child : o.children()) self(self, *child);
    };
    for (SceneObject* root : world_.roots()) collect(collect, *root);

    // Set before the outcome is known, so an empty or failed build is not retried every frame.
    built_ = true;
    dirty_ = false;
    builtScene_ = world_.sceneName();
    ++version_;
    const std::string scene = "navigation mesh of '" + builtScene_ + "'";
    if (geometry.indices.empty()) {
        mesh_.clear();
        world_.log().info(scene + ": no static geometry");
        return;
    }
    if (!mesh_.build(geometry, settings_)) {
        world_.log().error(scene + " not built: " + mesh_.error());
        return;
    }
    world_.log().info(scene + ": " + std::to_string(mesh_.polygonCount()) + " polygons in " +
                      std::to_string(mesh_.tileCount()) + " tiles from " + std::to_string(sources) +
                      " geometry sources");
}

void NavigationSystem::runSearches() {
    int budget = searchesPerFrame > 0 ? searchesPerFrame : INT_MAX;
    const std::int64_t frame = world_.time().frameCount();
    auto drain = [&](std::deque<Ref<NavAgent>>& queue, NavAgent::Queued kind) {
        while (budget > 0 && !queue.empty()) {
            NavAgent* a = queue.front().get();
            queue.pop_front();
            // Entries of agents gone, deactivated, cleared or already served are skipped.
            if (!a || a->system_ != this || a->queued_ != kind) continue;
            a->queued_ = NavAgent::Queued::No;
            if (!a->hasDestination_) continue;
            a->search(mesh_, frame);
            ++searchesRun_;
            --budget;
        }
    };
    // Refreshes get only what urgent searches leave: with a budget of 4 and 3 urgent, one refresh
    // runs. The rest wait in their queue.
    drain(urgent_, NavAgent::Queued::Urgent);
    drain(refresh_, NavAgent::Queued::Refresh);
}

void NavigationSystem::animate() {
    if (agents_.empty()) return;
    // Must come before version_ is read below, since it may rebuild and raise it.
    const NavMesh& m = mesh();
    const float dt = world_.time().dt();
    const std::int64_t frame = world_.time().frameCount();
    // Indexed: placing an agent may queue a search but never changes the agent list.
    for (std::size_t i = 0; i < agents_.size(); ++i) agents_[i]->place(m, version_);
    runSearches();
    for (std::size_t i = 0; i < agents_.size(); ++i) agents_[i]->advance(m, dt, frame);
}

}  // namespace engine
