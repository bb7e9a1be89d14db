#include "engine/nav/nav_agent.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/describe.hpp"
#include "engine/nav/navigation_system.hpp"

namespace engine {

namespace {

// Closer than this to where the agent stops counts as there.
constexpr float kArrived = 1e-3f;
// Someone else moved the object if it is this far from where the agent left it.
constexpr float kMovedByOthers = 1e-3f;
// The mesh edge held the agent back by this much: its path no longer fits.
constexpr float kBlocked = 0.05f;
// A destination that moved less than this needs no fresher path.
constexpr float kDrift = 0.01f;
// A destination that moved at most this far is first tried as a straight extension of the path.
constexpr float kExtend = 3.0f;

float moveTowards(float from, float to, float maxDelta) {
    if (std::fabs(to - from) <= maxDelta) return to;
    return from + std::copysign(maxDelta, to - from);
}

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

ENGINE_DEFINE_KIND(NavAgent)
void NavAgent::describe(TypeBuilder<NavAgent>& t) {
    t.field("speed", &NavAgent::speed)
        .field("angularSpeed", &NavAgent::angularSpeed)
        .field("acceleration", &NavAgent::acceleration)
        .field("stoppingDistance", &NavAgent::stoppingDistance)
        .field("autoBraking", &NavAgent::autoBraking)
        .field("isStopped", &NavAgent::isStopped);
}

void NavAgent::onActivate() {
    if (auto* nav = world().services().find<NavigationSystem>()) {
        nav->add(*this);
        return;
    }
    world().log().error("NavAgent on '" + object().path() + "': no navigation system in this world");
}

void NavAgent::onDeactivate() {
    if (system_) system_->remove(*this);
}

void NavAgent::setDestination(Vec3 point) {
    destination_ = point;
    hasDestination_ = true;
    // Chasing a moving target must not mean a search every frame.
    if (computed_ && !needsPath_ && distance(point, plannedFor_) <= tolerance(point)) return;
    if (extendTo(point)) return;
    needsPath_ = true;
    if (system_) system_->request(*this, true);
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    needsPath_ = false;
    dropPath();
}

bool NavAgent::extendTo(Vec3 point) {
    if (!system_ || needsPath_ || status_ != NavPathStatus::Complete || corners_.empty() ||
        placedVersion_ != system_->meshVersion() || distance(point, plannedFor_) > kExtend)
        return false;
    NavLocation end = system_->mesh_.straightTo({endPolygon_, corners_.back()}, point);
    if (!end) return false;
    // Only the stretch from the old end is known to be clear, so the old end stays a
    // corner; the path may bend there until the next refresh straightens it.
    if (flatDistance(corners_.back(), end.point) > kArrived) corners_.push_back(end.point);
    arrived_ = false;
    endPolygon_ = end.polygon;
    plannedFor_ = point;
    extended_ = true;
    return true;
}

float NavAgent::tolerance(Vec3 point) const {
    if (!system_) return 0;
    Vec3 from = location_ ? location_.point : object().position();
    return std::max(system_->repathDistance, 0.2f * distance(from, point));
}

bool NavAgent::hasPath() const {
    return computed_ && !corners_.empty() && (status_ == NavPathStatus::Complete || status_ == NavPathStatus::Partial);
}

float NavAgent::remainingDistance() const {
    if (needsPath_) return std::numeric_limits<float>::infinity();
    return pathLeft();
}

float NavAgent::pathLeft() const {
    if (!hasPath()) return 0;
    Vec3 from = location_ ? location_.point : object().position();
    float d = distance(from, corners_[next_]);
    for (std::size_t i = next_; i + 1 < corners_.size(); ++i) d += distance(corners_[i], corners_[i + 1]);
    return d;
}

std::vector<Vec3> NavAgent::corners() const {
    if (!hasPath()) return {};
    return {corners_.begin() + static_cast<std::ptrdiff_t>(next_), corners_.end()};
}

void NavAgent::dropPath() {
    computed_ = false;
    extended_ = false;
    status_ = NavPathStatus::None;
    corners_.clear();
    next_ = 0;
    arrived_ = false;
    currentSpeed_ = 0;
    velocity_ = {};
}

void NavAgent::place(const NavMesh& mesh, std::uint64_t meshVersion) {
    Vec3 pos = object().position();
    if (placedVersion_ == meshVersion && distance(pos, lastWritten_) <= kMovedByOthers) return;
    const bool rebuilt = distance(pos, lastWritten_) <= kMovedByOthers;
    placedVersion_ = meshVersion;
    lastWritten_ = pos;
    location_ = mesh.locate(pos);
    if (location_) {
        warnedOffMesh_ = false;
    } else if (!warnedOffMesh_ && !mesh.empty()) {
        warnedOffMesh_ = true;
        world().log().error("NavAgent on '" + object().path() + "' is off the navigation mesh");
    }
    // A path planned on another mesh, or from where the agent no longer is, is no use.
    const float keepSpeed = currentSpeed_;
    if (computed_) dropPath();
    if (rebuilt) currentSpeed_ = keepSpeed;  // walking on over a fresh mesh, not from a standstill
    if (hasDestination_) {
        needsPath_ = true;
        if (system_) system_->request(*this, true);
    }
}

void NavAgent::search(const NavMesh& mesh, std::int64_t frame) {
    NavPath path = mesh.plan(location_, destination_);
    needsPath_ = false;
    computed_ = true;
    plannedFor_ = destination_;
    plannedFrame_ = frame;
    status_ = path.status;
    corners_ = std::move(path.corners);
    endPolygon_ = path.endPolygon;
    extended_ = false;
    next_ = corners_.size() > 1 ? 1 : 0;
    arrived_ = false;
    if (status_ == NavPathStatus::Invalid) {
        corners_.clear();
        currentSpeed_ = 0;
        velocity_ = {};
    }
}

void NavAgent::advance(const NavMesh& mesh, float dt, std::int64_t frame) {
    if (dt <= 0) return;
    if (computed_ && !needsPath_ && queued_ == Queued::No && system_ &&
        frame - plannedFrame_ >= system_->refreshFrames && (extended_ || distance(destination_, plannedFor_) > kDrift))
        system_->request(*this, false);
    if (!location_ || !hasPath() || arrived_) {
        currentSpeed_ = 0;
        velocity_ = {};
        return;
    }

    const float stopAt = std::max(0.0f, stoppingDistance);
    const float remaining = pathLeft();
    const float target = isStopped || speed <= 0 ? 0.0f : speed;
    currentSpeed_ = acceleration > 0 ? moveTowards(currentSpeed_, target, acceleration * dt) : target;
    // The fastest speed from which a steady braking still stops at the end.
    if (autoBraking && acceleration > 0)
        currentSpeed_ = std::min(currentSpeed_, std::sqrt(2.0f * acceleration * std::max(0.0f, remaining - stopAt)));
    const float step = std::min(currentSpeed_ * dt, std::max(0.0f, remaining - stopAt));
    const bool arriving = remaining - stopAt - step <= kArrived;
    if (step <= 0 && !arriving) {
        velocity_ = {};
        return;
    }

    const Vec3 before = location_.point;
    NavLocation at = location_;
    float left = step;
    bool blocked = false;
    while (left > 0 && !blocked) {
        const Vec3 corner = corners_[next_];
        const Vec3 delta = corner - at.point;
        const float d = delta.length();
        const bool reaches = d <= left;
        const Vec3 aim = reaches ? corner : at.point + delta * (left / d);
        at = mesh.moveAlong(at, aim);
        blocked = flatDistance(at.point, aim) > kBlocked;
        if (!reaches) break;
        left -= d;
        if (next_ + 1 >= corners_.size()) break;
        ++next_;
    }
    location_ = at;

    if (blocked) {
        system_->request(*this, false);
    } else if (arriving) {
        arrived_ = true;
        currentSpeed_ = 0;
        if (stopAt <= 0) location_.point = corners_.back();
    }
    turnTowards(location_.point - before, dt);
    velocity_ = arrived_ ? Vec3{} : (location_.point - before) / dt;
    object().setPosition(location_.point);
    lastWritten_ = object().position();
}

void NavAgent::turnTowards(Vec3 direction, float dt) {
    if (angularSpeed <= 0 || std::hypot(direction.x, direction.z) < 1e-6f) return;
    Vec3 f = object().forward();
    float yaw = degrees(std::atan2(f.x, f.z));
    float want = degrees(std::atan2(direction.x, direction.z));
    float turn = std::remainder(want - yaw, 360.0f);
    float most = angularSpeed * dt;
    object().setRotation(Quat::euler(0, yaw + std::clamp(turn, -most, most), 0));
}

}  // namespace engine
