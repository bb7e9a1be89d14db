/*
 * Binds a clip, named or inline, to a playback and drives it through the component's start, stop
 * and per-frame update. The clip is resolved on first need and kept, as is a failure to resolve
 * it. Changing the clip through the scene field or the setter drops that result and restarts, so
 * the next start resolves afresh.
 */
#include "engine/anim/animation.hpp"

#include "engine/anim/animation_system.hpp"
#include "engine/anim/fields.hpp"

namespace engine::anim {

ENGINE_DEFINE_KIND(Animation)
void Animation::describe(TypeBuilder<Animation>& t) {
    fields::nameOrInline(
        t, "clip", "clip",
        [](const Animation& a) {
            return a.inlineText_.empty() ? nlohmann::json(a.clipName) : nlohmann::json::parse(a.inlineText_);
        },
        [](Animation& a, std::string name, ClipPtr parsed, std::string text) {
            a.clipName = std::move(name);
            a.inline_ = std::move(parsed);
            a.inlineText_ = std::move(text);
            a.bound_.reset();
            a.bindFailed_ = false;
            a.restart();
        },
        [](const nlohmann::json& j) { return std::make_shared<const Clip>(Clip::parse(j, "inline clip")); });
    fields::player(t);
    t.operation("play", &Animation::play).operation("stop", &Animation::stop);
}

void Animation::setClip(ClipPtr clip) {
    clipName.clear();
    inline_ = std::move(clip);
    inlineText_.clear();
    bound_.reset();
    bindFailed_ = false;
    restart();
}

// An inline clip wins over the name. After a failure bindFailed_ makes later calls return null at
// once, so the error is logged once per clip set rather than at each start.
ClipPtr Animation::clip() {
    if (bound_ || bindFailed_) return bound_;
    const std::string who = "Animation on '" + object().path() + "': ";
    try {
        if (inline_) {
            bound_ = inline_;
        } else {
            if (clipName.empty()) throw ClipError("no clip set");
            bound_ = AnimationSystem::of(world()).clip(clipName);
        }
    } catch (const ClipError& e) {
        bindFailed_ = true;
        world().log().error(who + e.what());
    }
    return bound_;
}

void Animation::begin() { playback_.start(clip(), *this); }

void Animation::end() { playback_.stop(); }

void Animation::play() {
    if (!started()) return;
    restartClock();
    playback_.start(clip(), *this);
}

void Animation::stop() { playback_.stop(); }

void Animation::update(double dt) {
    // A zero step, as when time is paused, is passed on only while the playback is fresh.
    if (dt <= 0 && !playback_.fresh()) return;
    playback_.advance(dt, *this);
}

}  // namespace engine::anim
