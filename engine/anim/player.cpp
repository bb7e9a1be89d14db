/*
 * Turns world time into clip time: activation stamps both clocks and registers the player, and
 * each step passes update() the time since the last stamp, multiplied by speed.
 */
#include "engine/anim/player.hpp"

#include <algorithm>

#include "engine/anim/animation_system.hpp"

namespace engine::anim {

void Player::restartClock() {
    lastScaled_ = time().total();
    lastUnscaled_ = time().unscaledTotal();
}

void Player::restart() {
    if (!started_) return;
    end();
    restartClock();
    begin();
}

void Player::onActivate() {
    // Like a delayed call: time already spent in this frame is not played.
    restartClock();
    started_ = true;
    begin();
    AnimationSystem::of(world()).add(*this);
}

void Player::onDeactivate() {
    if (auto* system = AnimationSystem::find(world())) system->remove(*this);
    registered_ = false;
    started_ = false;
    end();
}

void Player::step() {
    double scaled = time().total(), unscaled = time().unscaledTotal();
    double dt = updateMode == UpdateMode::Unscaled ? unscaled - lastUnscaled_ : scaled - lastScaled_;
    // Both stamps move whichever mode is in use, so a later switch of updateMode does not play the
    // time in between.
    lastScaled_ = scaled;
    lastUnscaled_ = unscaled;
    update(std::max(0.0, dt) * std::max(0.0f, speed));
}

}  // namespace engine::anim
