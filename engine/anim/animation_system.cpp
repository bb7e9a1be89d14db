/*
 * Steps a world's animation players each frame and serves them clips, controllers and models from
 * the content directory. Players are held as handles and looked up again before each step, so one
 * that has gone is skipped. Files are read on first request and the outcome is cached by name,
 * failures included, so a changed file is not picked up during the world's life.
 */
#include "engine/anim/animation_system.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/anim/animation.hpp"
#include "engine/anim/animator.hpp"
#include "engine/anim/model.hpp"

namespace engine::anim {

void registerKinds(TypeRegistry& types) {
    types.of<Animator>();
    types.of<Animation>();
    types.of<Model>();
}

// The constructor enters the system in the world's services, which is how the next call finds it;
// adopt then hands the ownership to the world.
AnimationSystem& AnimationSystem::of(World& world) {
    if (auto* s = find(world)) return *s;
    auto owned = std::make_shared<AnimationSystem>(world);
    AnimationSystem& ref = *owned;
    world.adopt(std::move(owned));
    return ref;
}

AnimationSystem::AnimationSystem(World& world) : world_(world) {
    // Checked before anything is registered, so a refused second system leaves the first one's
    // entries untouched.
    if (find(world_)) throw std::logic_error("this world has an animation system already");
    registerKinds(world_.types());
    world_.addSystem(this);
    world_.services().set<AnimationSystem>(this);
}

AnimationSystem::~AnimationSystem() {
    // Clearing the flag makes a later remove() for that player return early instead of searching
    // the list.
    for (Handle h : players_)
        if (auto* p = static_cast<Player*>(world_.lookup(h))) p->registered_ = false;
    if (world_.services().find<AnimationSystem>() == this) world_.services().set<AnimationSystem>(nullptr);
    world_.removeSystem(this);
}

void AnimationSystem::add(Player& p) {
    if (p.registered_) return;
    p.registered_ = true;
    players_.push_back(p.handle());
}

void AnimationSystem::remove(Player& p) {
    if (!p.registered_) return;
    p.registered_ = false;
    std::erase(players_, p.handle());
}

std::size_t AnimationSystem::playerCount() const { return players_.size(); }

void AnimationSystem::animate() {
    // A snapshot, so each player steps at most once per frame even if an event restarts it.
    std::vector<Handle> snapshot = players_;
    for (Handle h : snapshot) {
        auto* p = static_cast<Player*>(world_.lookup(h));
        // The flag is tested again because an earlier player's step may have removed this one
        // since the snapshot. A player added during the loop first steps in the next frame.
        if (p && p->registered_) p->step();
    }
}

std::filesystem::path AnimationSystem::file(std::string_view name) const {
    return world_.config().contentDir / "animations" / (std::string(name) + ".json");
}

// Returns a reference into the map, which stays valid as more names are added because std::map
// does not move its nodes.
const AnimationSystem::Entry& AnimationSystem::load(std::string_view name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    Entry e;
    auto path = file(name);
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw ClipError(path.string() + ": cannot be read");
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& pe) {
            throw ClipError(path.string() + ": not valid JSON: " + pe.what());
        }
        // A top-level "states" key alone marks a controller; any other document is parsed as a
        // clip.
        if (doc.is_object() && doc.contains("states")) {
            auto c = std::make_shared<Controller>(Controller::parse(doc, path.string()));
            c->name = std::string(name);
            e.controller = std::move(c);
        } else {
            auto c = std::make_shared<Clip>(Clip::parse(doc, path.string()));
            c->name = std::string(name);
            e.clip = std::move(c);
        }
    } catch (const ClipError& err) {
        // Kept as text so that each later request throws the same message without reading the file
        // again.
        e.error = err.what();
    }
    return cache_.emplace(std::string(name), std::move(e)).first->second;
}

ClipPtr AnimationSystem::clip(std::string_view name) {
    const Entry& e = load(name);
    // Tested first, since a failed entry holds neither clip nor controller and would otherwise be
    // reported as the wrong type.
    if (!e.error.empty()) throw ClipError(e.error);
    if (!e.clip) throw ClipError(file(name).string() + ": is a controller, not a clip");
    return e.clip;
}

ControllerPtr AnimationSystem::controller(std::string_view name) {
    const Entry& e = load(name);
    if (!e.error.empty()) throw ClipError(e.error);
    if (!e.controller) throw ClipError(file(name).string() + ": is a clip, not a controller");
    return e.controller;
}

std::filesystem::path AnimationSystem::modelFile(const std::filesystem::path& contentDir, std::string_view name) {
    return contentDir / "models" / (std::string(name) + ".glb");
}

ModelPtr AnimationSystem::model(std::string_view name) {
    if (auto it = models_.find(name); it != models_.end()) return it->second;
    ModelPtr m;
    try {
        m = std::make_shared<const ModelAsset>(ModelAsset::load(modelFile(world_.config().contentDir, name)));
    } catch (const ModelError& e) {
        world_.log().error(std::string("model: ") + e.what() + "; drawn as a fallback");
    }
    // A null model is stored too, which keeps a bad file from being read and logged again.
    return models_.emplace(std::string(name), m).first->second;
}

}  // namespace engine::anim
