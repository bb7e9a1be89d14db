#pragma once
// The navigation mesh of the current scene and the agents walking on it.
//
// Whoever owns the world creates one after the world (so it goes first on the way out):
//     engine::NavigationSystem nav(world);
// It registers itself as a service and a system, and registers the NavAgent kind.
//
// The mesh is built from every enabled engine::StaticGeometry component of the active
// objects, lazily, at the first query after a scene change (another scene name, or a
// destroyed object that gave geometry, as when the same scene loads again). Geometry
// added, moved or switched off in the middle of a scene needs rebuild().
//
// Agents move in frame step 6 (with the animation systems), after every per-frame step
// has had its chance to set destinations and before late per-frame steps look at them:
//   1. agents moved by someone else since last frame are placed again;
//   2. waiting path searches run, at most searchesPerFrame, oldest first;
//   3. every agent walks its path by the scaled frame time.
// Everything runs on the frame-loop thread in a fixed order, so runs repeat exactly.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/handle.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/world.hpp"

namespace engine {

class NavAgent;

class NavigationSystem final : public System {
public:
    explicit NavigationSystem(World& world, NavMeshSettings settings = {});
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // The mesh of the current scene, built first if the scene changed since the last build.
    const NavMesh& mesh();
    // Builds again now from the current static geometry.
    void rebuild();
    // Counts builds; agents re-place themselves when it changes.
    std::uint64_t meshVersion() const { return version_; }
    const NavMeshSettings& settings() const { return settings_; }

    // Path searches per frame, so a crowd setting destinations at once can't stall a
    // frame; the rest wait, pending, for the next. 0 or less: no limit.
    int searchesPerFrame = 64;
    // A new destination within this distance of the one the path was planned for (or
    // within a fifth of the agent's distance to it, when that is more) keeps the path,
    // which is brought up to date refreshFrames frames after it was planned.
    float repathDistance = 0.5f;
    int refreshFrames = 30;

    std::size_t agentCount() const { return agents_.size(); }
    std::size_t waitingSearches() const { return urgent_.size() + refresh_.size(); }
    std::uint64_t searchesRun() const { return searchesRun_; }

    void animate() override;
    void objectDestroyed(SceneObject& object) override;

private:
    friend class NavAgent;
    void add(NavAgent& agent);
    void remove(NavAgent& agent);
    // Urgent: the agent has no usable path for its destination (it is pending).
    void request(NavAgent& agent, bool urgent);
    bool stale() const;
    void buildNow();
    void runSearches();

    World& world_;
    NavMeshSettings settings_;
    NavMesh mesh_;
    std::uint64_t version_ = 0;
    std::uint64_t searchesRun_ = 0;
    bool built_ = false;
    bool dirty_ = false;
    std::string builtScene_;
    std::unordered_set<std::uint64_t> contributors_;  // objects whose geometry is in the mesh
    std::vector<NavAgent*> agents_;
    std::deque<Ref<NavAgent>> urgent_, refresh_;
};

}  // namespace engine
