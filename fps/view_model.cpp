/*
 * Places the gun's model before the player's eye each late frame, with sway, walk bob, shot kick
 * and lowering summed as offsets in the eye's own space. Activation restarts the timers and takes
 * the gun's present shot count as seen. Each late frame compares that count with the gun's to
 * notice a shot, so a kick starts by polling. Both paths refresh which hands are drawn.
 */
#include "fps/view_model.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/model.hpp"
#include "engine/describe.hpp"
#include "engine/render/scene_kinds.hpp"
#include "fps/chosen_character.hpp"
#include "fps/framework.hpp"
#include "fps/player_controller.hpp"
#include "fps/weapon.hpp"

namespace fps {

ENGINE_DEFINE_KIND(ViewModel)
void ViewModel::describe(engine::TypeBuilder<ViewModel>& t) {
    t.field("offset", &ViewModel::offset)
        .field("sway", &ViewModel::sway)
        .field("bob", &ViewModel::bob)
        .field("recoilKick", &ViewModel::recoilKick)
        .field("recoilPitch", &ViewModel::recoilPitch)
        .field("recoilTime", &ViewModel::recoilTime)
        .field("raiseTime", &ViewModel::raiseTime)
        .field("scoped", &ViewModel::scoped)
        .field("shots", &ViewModel::shots)
        .field("hidden", &ViewModel::hidden)
        .field("character", &ViewModel::character);
}

std::optional<engine::Vec3> ViewModel::point(std::string_view node) {
    auto* model = object().get<engine::anim::Model>();
    return model ? model->nodePosition(node) : std::nullopt;
}

// The hidden list is rebuilt only when the chosen name differs from character, which is stored
// last. A model whose asset is not there yet is therefore tried again next frame.
void ViewModel::dress() {
    auto* model = object().get<engine::anim::Model>();
    const std::string& chosen = ChosenCharacter::of(world()).name;
    if (!model || chosen == character) return;
    engine::anim::ModelPtr asset = model->model();
    if (!asset) return;
    // Every other character's hands go; a character without hands of its own in this
    // model is shown the first playable one's rather than none.
    const std::string wanted = "hands." + chosen;
    const bool has = asset->node(wanted) >= 0;
    const std::string shown = has ? wanted : std::string("hands.") + ChosenCharacter::kDefault;
    model->hidden.clear();
    for (const auto& n : asset->nodes)
        if (n.name.starts_with("hands.") && n.name != shown) model->hidden.push_back(n.name);
    character = chosen;
}

// The parent's Gun is kept once found; until then each call looks again and may return null.
Gun* ViewModel::gun() {
    if (!gun_)
        if (engine::SceneObject* p = object().parent()) gun_ = engine::Ref<Gun>(p->get<Gun>());
    return gun_.get();
}

void ViewModel::onDeactivate() {
    // Put away, its scope's view goes with it.
    if (auto* overlay = object().get<engine::render::ScopeOverlay>()) overlay->setEnabled(false);
}

void ViewModel::onActivate() {
    // Drawn: it comes up from below, and shots fired while away are not replayed.
    sinceDrawn_ = 0;
    // Ten seconds is far past the default recoilTime, so no kick plays on drawing.
    sinceShot_ = 10;
    seenShots_ = gun() ? gun()->shotsFired : 0;
    // Drops the stale lastPlayer_: otherwise the ground covered while away would be divided by a
    // single dt and bob the gun at full.
    havePlayer_ = false;
    dress();
}

void ViewModel::onLateFrame() {
    const float dt = time().dt();
    PlayerController* player = findPlayer(world());
    engine::SceneObject* eye = player ? player->eye.get() : nullptr;
    if (!player || !eye) return;
    dress();
    Gun* g = gun();
    clock_ += dt;
    sinceDrawn_ += dt;
    sinceShot_ += dt;
    if (g && g->shotsFired != seenShots_) {
        // Several shots between two late frames count as one kick and add one to shots. A count
        // that went down is only taken over.
        if (g->shotsFired > seenShots_) {
            sinceShot_ = 0;
            ++shots;
            if (auto* model = object().get<engine::anim::Model>()) model->PlayOnce("fire");
        }
        seenShots_ = g->shotsFired;
    }
    // Walking bobs it in a figure of eight; standing, it breathes.
    const engine::Vec3 at = player->object().position();
    float speed = 0;
    if (havePlayer_ && dt > 0) speed = std::hypot(at.x - lastPlayer_.x, at.z - lastPlayer_.z) / dt;
    lastPlayer_ = at;
    havePlayer_ = true;
    // Share of walking speed: at walkSpeed 4, moving at 2 gives 0.5 and the phase runs at 7
    // radians a second. The floor of 0.1 keeps a zero walkSpeed from dividing by zero.
    const float walk = std::clamp(speed / std::max(player->walkSpeed, 0.1f), 0.0f, 1.0f);
    walkPhase_ += dt * (4 + 6 * walk);
    const float breathe = std::sin(clock_ * 1.3f);
    engine::Vec3 move{sway * std::sin(clock_ * 0.7f) + bob * walk * std::sin(walkPhase_),
                      sway * breathe + bob * walk * -std::fabs(std::cos(walkPhase_)), 0};
    // The kick: at once up and back, easing home by recoilTime.
    float kick = 0;
    // Squared so it drops fast, then settles: halfway through recoilTime kick is 0.25, a quarter
    // of recoilKick.
    if (recoilTime > 0 && sinceShot_ < recoilTime) kick = 1 - sinceShot_ / recoilTime, kick *= kick;
    move.z -= recoilKick * kick;
    float pitch = -recoilPitch * kick;
    // Drawn or reloading, it swings down out of the way and back.
    float lower = 0;
    if (raiseTime > 0 && sinceDrawn_ < raiseTime) lower = 1 - sinceDrawn_ / raiseTime;
    // The larger of the two wins, they do not add up: reloading alone gives 0.072 down and 15
    // degrees of pitch.
    if (g && g->reloading) lower = std::max(lower, 0.6f);
    move.y -= 0.12f * lower;
    pitch += 25 * lower;

    hidden = scoped && player->aiming;
    // Only the model component is switched, so this script keeps running and can show it again.
    if (auto* model = object().get<engine::anim::Model>()) model->setEnabled(!hidden);
    auto* overlay = object().get<engine::render::ScopeOverlay>();
    if (!overlay && hidden) overlay = &object().add<engine::render::ScopeOverlay>();
    if (overlay) overlay->setEnabled(hidden);
    const engine::Quat view = eye->rotation();
    object().setPosition(eye->position() + view * (offset + move));
    object().setRotation(view * engine::Quat::euler(pitch, 0, 0));
}

}  // namespace fps
