#pragma once
// The animation system of one world: advances every live Animator and Animation in
// frame step 6 and caches the clips and controllers read from content/animations/.
//
//   engine::World world(config);
//   engine::anim::AnimationSystem animation(world);  // after the world, gone before it
//
// Constructing it registers the Animator and Animation kinds, hooks it into the frame
// and makes it the world's service; players find it there when they activate.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/anim/controller.hpp"
#include "engine/world.hpp"

namespace engine::anim {

class Player;

// Registers Animator and Animation, for tools that read scene files without a system.
void registerKinds(TypeRegistry& types);

class AnimationSystem final : public System {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    static AnimationSystem* of(World& world) { return world.services().find<AnimationSystem>(); }

    // content/animations/<name>.json, read once per world (a failure too); throw ClipError
    // naming the file and key.
    ClipPtr clip(std::string_view name);
    ControllerPtr controller(std::string_view name);
    std::filesystem::path file(std::string_view name) const;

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
};

}  // namespace engine::anim
