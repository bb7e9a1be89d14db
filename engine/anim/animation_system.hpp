#pragma once
// The animation system of one world: advances every live Animator and Animation in
// frame step 6 and caches the clips and controllers read from content/animations/.
//
// A player that activates creates it on demand (AnimationSystem::of), and the world keeps
// it until after its last object is gone. It registers the Animator, Animation and Model kinds;
// whoever loads scene files before any player exists calls registerKinds first.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/anim/controller.hpp"
#include "engine/anim/model_asset.hpp"
#include "engine/world.hpp"

namespace engine::anim {

class Player;

// Registers Animator and Animation, for tools that read scene files without a system.
void registerKinds(TypeRegistry& types);

class AnimationSystem final : public System {
public:
    // The world's system, created and handed to the world on first use.
    static AnimationSystem& of(World& world);
    static AnimationSystem* find(World& world) { return world.services().find<AnimationSystem>(); }

    // Use of(); one system per world (a second one throws std::logic_error).
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // content/animations/<name>.json, read once per world (a failure too); throw ClipError
    // naming the file and key.
    ClipPtr clip(std::string_view name);
    ControllerPtr controller(std::string_view name);
    std::filesystem::path file(std::string_view name) const;
    // content/models/<name>.glb, read once per world; null when it cannot be read (the
    // file and fault logged once).
    ModelPtr model(std::string_view name);
    static std::filesystem::path modelFile(const std::filesystem::path& contentDir, std::string_view name);

    void animate() override;

    // Players now advancing, in the order they advance (activation order).
    std::size_t playerCount() const;

private:
    friend class Player;
    void add(Player& p);
    void remove(Player& p);

    struct Entry {
        ClipPtr clip;
        ControllerPtr controller;
        std::string error;
    };
    const Entry& load(std::string_view name);

    World& world_;
    std::vector<Handle> players_;
    std::map<std::string, Entry, std::less<>> cache_;
    std::map<std::string, ModelPtr, std::less<>> models_;
};

}  // namespace engine::anim
