#pragma once
// An agent that walks its object over the navigation mesh to a destination, keeping it
// on the mesh and turning it to face where it goes. The object's origin is its feet.
//
// Paths are searched by the NavigationSystem in frame step 6, never inside
// setDestination: a new destination is pending until then (see navigation_system.hpp).
// A destination that moved only a little keeps the path, and one that moved a few metres
// in plain sight of the path's end extends it; neither is pending. Agents walk by scaled
// time, so they stand still at time scale 0. They do not steer around each other. An
// agent moved by anything else (a script, a moving parent) is placed on the mesh again
// where it now is and searches afresh.
//
// Destinations off the mesh: one within the mesh's snap extents is moved onto the mesh;
// one in a part the agent can't reach gives a Partial path to the reachable point
// closest to it, where the agent stops; one farther from the mesh than the snap extents,
// or an agent that is itself off the mesh, gives an Invalid status and no path, and the
// agent stands still.

#include <cstdint>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace engine {

class NavigationSystem;

class NavAgent : public Component {
    ENGINE_KIND(NavAgent)
public:
    float speed = 3.5f;             // m/s, the top walking speed
    float angularSpeed = 120.0f;    // degrees/s, turning to face the motion; 0 never turns
    float acceleration = 8.0f;      // m/s², speeding up and slowing down; 0 or less: at once
    float stoppingDistance = 0.0f;  // stops this far short of the destination
    bool autoBraking = true;        // slows down so as to stop at the end, instead of arriving at full speed
    bool isStopped = false;         // slows to a halt and keeps its path until cleared

    void setDestination(Vec3 point);
    // Forgets the destination and the path; the agent halts.
    void resetPath();
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }

    // A path for the current destination is asked for and not yet searched.
    bool pathPending() const { return needsPath_; }
    // There is a path (complete or partial) to walk, even one already walked to its end.
    bool hasPath() const;
    NavPathStatus pathStatus() const { return status_; }
    // Along the path to its end; infinite while pending, 0 without a path.
    float remainingDistance() const;
    // Actual motion over the last step that moved, in m/s; unchanged while paused.
    Vec3 velocity() const { return velocity_; }
    // The corners still ahead, the one being walked to first.
    std::vector<Vec3> corners() const;

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    friend class NavigationSystem;
    enum class Queued { No, Refresh, Urgent };

    // Step 1: (re)locates the agent on the mesh after a rebuild or a move by someone else.
    void place(const NavMesh& mesh, std::uint64_t meshVersion);
    void search(const NavMesh& mesh, std::int64_t frame);
    // Step 3.
    void advance(const NavMesh& mesh, float dt, std::int64_t frame);
    float pathLeft() const;  // remainingDistance() without the pending rule
    void dropPath();
    void turnTowards(Vec3 direction, float dt);
    float tolerance(Vec3 point) const;
    bool extendTo(Vec3 point);

    NavigationSystem* system_ = nullptr;
    std::size_t slot_ = 0;  // index in the system's agent list
    Queued queued_ = Queued::No;

    Vec3 destination_{};
    bool hasDestination_ = false;
    bool needsPath_ = false;
    bool computed_ = false;  // a search result exists for plannedFor_
    Vec3 plannedFor_{};
    std::int64_t plannedFrame_ = 0;
    NavPathStatus status_ = NavPathStatus::None;
    std::vector<Vec3> corners_;
    std::uint32_t endPolygon_ = 0;
    bool extended_ = false;  // the last stretch was redrawn without a search
    std::size_t next_ = 0;
    bool arrived_ = false;

    NavLocation location_{};
    std::uint64_t placedVersion_ = 0;
    Vec3 lastWritten_{};
    bool warnedOffMesh_ = false;

    float currentSpeed_ = 0;
    Vec3 velocity_{};
};

}  // namespace engine
