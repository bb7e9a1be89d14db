/*
 * Plays the game's one-shots through the world's audio system and picks impact and footstep clips
 * by surface. surfaceOf sorts an object into a surface, impactClip and stepClip turn that into a
 * clip name, and footstep joins the two with a ray down. Stride only says when a step is due.
 */
#include "fps/sounds.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio/audio_system.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "fps/enemy.hpp"

namespace fps {

void soundAt(engine::World& world, std::string_view clip, engine::Vec3 at, float volume) {
    if (auto* audio = engine::audio::AudioSystem::of(world)) audio->playAt(clip, at, volume);
}

void soundOn(engine::SceneObject& object, std::string_view clip, float volume, float pitch, engine::Vec3 offset) {
    if (auto* audio = engine::audio::AudioSystem::of(object.world()))
        audio->playOn(object, clip, volume, pitch, offset);
}

namespace {

bool named(const std::string& lower, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

// Climbs from the object to its root and stops at the first level that matches, so a crate under a
// container sounds of wood. Within one name metal is tried before wood: "Metal Door" is metal.
Surface surfaceOf(const engine::SceneObject& object) {
    for (const engine::SceneObject* o = &object; o; o = o->parent()) {
        if (o->get<EnemyHitZone>() || o->get<EnemyBodyReceiver>()) return Surface::Body;
        std::string lower = o->name();
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (named(lower, {"lift", "mine", "barrel", "car", "container", "pipe", "rail", "metal", "steel"}))
            return Surface::Metal;
        if (named(lower, {"crate", "box", "door", "plank", "pallet", "table", "wood"})) return Surface::Wood;
    }
    return Surface::Concrete;
}

std::string impactClip(Surface s) {
    switch (s) {
        case Surface::Metal:
            return "impact_metal";
        case Surface::Wood:
            return "impact_wood";
        case Surface::Body:
            return "impact_body";
        case Surface::Concrete:
            break;
    }
    return "impact_concrete";
}

// Bodies have no step clip of their own and share the concrete one.
std::string stepClip(Surface s) {
    switch (s) {
        case Surface::Metal:
            return "step_metal";
        case Surface::Wood:
            return "step_wood";
        case Surface::Body:
        case Surface::Concrete:
            break;
    }
    return "step_concrete";
}

bool Stride::step(engine::Vec3 now) {
    if (!started) {
        started = true;
        last = now;
        return false;
    }
    // Height is dropped, so falling or riding a lift makes no steps.
    engine::Vec3 d = now - last;
    d.y = 0;
    last = now;
    walked += d.length();
    if (walked < length) return false;
    // The remainder carries over: with 1.3 m walked, a move of 0.3 m makes 1.6, gives a step and
    // leaves 0.2. A jump of 5 m still gives one step and leaves 0.8.
    walked = std::fmod(walked, length);
    return true;
}

void footstep(engine::World& world, engine::Vec3 feet, unsigned layerMask, float volume) {
    auto* audio = engine::audio::AudioSystem::of(world);
    if (!audio) return;
    Surface s = Surface::Concrete;
    if (auto* physics = engine::physics::PhysicsWorld::find(world))
        if (auto hit = physics->raycast(feet + engine::Vec3{0, 0.3f, 0}, {0, -1, 0}, 0.8f, layerMask))
            if (engine::SceneObject* o = hit->object.get()) s = surfaceOf(*o);
    audio->playAt(stepClip(s), feet, volume);
}

}  // namespace fps
