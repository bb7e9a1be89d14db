#include "engine/anim/playback.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/world.hpp"

namespace engine::anim {

namespace {

// Clip time is a sum of frame steps; this keeps "1 s at 1/50 s steps" on frame 50.
constexpr double kEpsilon = 1e-9;
// A tiny looping clip under a long frame must not fire thousands of events at once.
constexpr std::size_t kMaxEventsPerAdvance = 256;

std::string seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", t);
    return buf;
}

// Calls the event's operation on the owner's object; a failure is logged, never thrown.
void fire(const Clip& clip, const ClipEvent& e, Component& owner) {
    SceneObject& o = owner.object();
    Log& log = owner.world().log();
    std::string where = "animation event at " + seconds(e.time) + " s of clip '" + clip.name + "' on '" + o.path() +
                        "': " + (e.kind.empty() ? "" : e.kind + ".") + e.operation + ": ";
    // Handles, not pointers: the call may add components or tear the object down.
    std::vector<Ref<Component>> targets;
    for (auto& c : o.components()) {
        bool wanted = e.kind.empty() ? c->type().operation(e.operation) != nullptr : c->type().isKind(e.kind);
        if (!wanted) continue;
        targets.emplace_back(c.get());
        if (!e.kind.empty()) break;
    }
    if (targets.empty()) {
        log.error(where + (e.kind.empty() ? "no component has this operation" : "no " + e.kind + " on the object"));
        return;
    }
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c) continue;
        try {
            c->call(e.operation, e.arg);
        } catch (const std::exception& ex) {
            log.error(where + ex.what());
        }
    }
}

}  // namespace

void Playback::start(ClipPtr clip, Component& owner) {
    ++generation_;
    clip_ = std::move(clip);
    played_ = 0;
    fresh_ = clip_ != nullptr;
    ended_ = false;
    targets_.clear();
    if (!clip_) return;
    SceneObject& o = owner.object();
    for (const Track& t : clip_->tracks) {
        SceneObject* target = t.target.empty() ? &o : o.findChild(t.target);
        if (!target)
            owner.world().log().error("clip '" + clip_->name + "' on '" + o.path() + "': track target '" + t.target +
                                      "' not found; the track is skipped");
        targets_.emplace_back(target);
    }
}

void Playback::stop() {
    ++generation_;
    clip_.reset();
    targets_.clear();
    fresh_ = ended_ = false;
    played_ = 0;
}

bool Playback::playedThrough() const { return clip_ && played_ + kEpsilon >= clip_->length; }

double Playback::time() const {
    if (!clip_) return 0;
    if (!clip_->loop) return std::min(played_, clip_->length);
    return std::fmod(played_, clip_->length);
}

Playback::Result Playback::advance(double dt, Component& owner) {
    if (!clip_ || ended_) return Result::Continue;
    ClipPtr clip = clip_;  // keeps the data alive through re-entrant calls
    const Clip& c = *clip;
    const unsigned gen = generation_;
    Ref<Component> self(owner);
    auto interrupted = [&] { return !self || generation_ != gen || !owner.isActiveAndEnabled(); };

    const double before = played_;
    const bool first = fresh_;
    fresh_ = false;
    played_ += std::max(0.0, dt);
    if (!c.loop && played_ + kEpsilon >= c.length) {
        played_ = c.length;
        ended_ = true;
    }
    const double lower = first ? -std::numeric_limits<double>::infinity() : before + kEpsilon;
    const double upper = played_ + kEpsilon;

    // Tracks first, so an event sees the pose of its own moment.
    const double t = time();
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
        SceneObject* target = targets_[i].get();
        if (!target) continue;
        const Track& tr = c.tracks[i];
        switch (tr.property) {
            case TrackProperty::Position:
                target->setLocalPosition(tr.vectorAt(t));
                break;
            case TrackProperty::Rotation:
                target->setLocalEulerAngles(tr.vectorAt(t));
                break;
            case TrackProperty::Scale:
                target->setLocalScale(tr.vectorAt(t));
                break;
            case TrackProperty::Active:
                target->setActive(tr.flagAt(t + kEpsilon));  // switches on the frame its key is reached
                if (interrupted()) return Result::Interrupted;
                break;
        }
    }

    // Events whose moment lies in (lower, upper], in time order; a looping clip's event
    // recurs at every multiple of the length.
    struct Due {
        double at;
        std::size_t index;
    };
    std::vector<Due> due;
    for (std::size_t i = 0; i < c.events.size() && due.size() < kMaxEventsPerAdvance; ++i) {
        double et = c.events[i].time;
        if (!c.loop) {
            if (et > lower && et <= upper) due.push_back({et, i});
            continue;
        }
        double k = std::isinf(lower) ? 0 : std::max(0.0, std::floor((lower - et) / c.length) + 1);
        for (; k * c.length + et <= upper && due.size() < kMaxEventsPerAdvance; k += 1)
            if (k * c.length + et > lower) due.push_back({k * c.length + et, i});
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    for (const Due& d : due) {
        fire(c, c.events[d.index], owner);
        if (interrupted()) return Result::Interrupted;
    }
    return Result::Continue;
}

}  // namespace engine::anim
