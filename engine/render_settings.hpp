#pragma once
// The scene's lighting state that scripts change and the renderer reads: ambient light
// colour, fog on or off, and the texture each light projects (its cookie). Headless runs
// have no renderer, so this is the state tests and the automation `state` read.
//
// One per world, created on first use and kept until the world ends; cookies of lights
// that are gone read as none.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/scene_object.hpp"
#include "engine/services.hpp"
#include "engine/world.hpp"

namespace engine {

class RenderState {
public:
    static constexpr Color kDefaultAmbient{0.38f, 0.4f, 0.45f, 1};

    static RenderState& of(World& world) {
        if (auto* s = world.services().find<RenderState>()) return *s;
        auto made = std::make_shared<RenderState>();
        world.services().set<RenderState>(made.get());
        world.adopt(made);
        return *made;
    }
    static RenderState* find(World& world) { return world.services().find<RenderState>(); }

    Color ambientColor = kDefaultAmbient;
    bool fog = false;

    // "" clears it.
    void setCookie(SceneObject& light, std::string texture) {
        prune();
        for (auto& [ref, tex] : cookies_)
            if (ref.get() == &light) {
                tex = std::move(texture);
                return;
            }
        if (!texture.empty()) cookies_.emplace_back(light.ref(), std::move(texture));
    }
    std::string cookie(const SceneObject& light) const {
        for (auto& [ref, tex] : cookies_)
            if (ref.get() == &light) return tex;
        return {};
    }

    nlohmann::json toJson() const {
        nlohmann::json cookies = nlohmann::json::object();
        for (auto& [ref, tex] : cookies_)
            if (SceneObject* o = ref.get(); o && !tex.empty()) cookies[o->path()] = tex;
        return {{"ambientColor", {ambientColor.r, ambientColor.g, ambientColor.b, ambientColor.a}},
                {"fog", fog},
                {"cookies", cookies}};
    }

private:
    void prune() {
        std::erase_if(cookies_, [](auto& c) { return !c.first.get() || c.second.empty(); });
    }
    std::vector<std::pair<Ref<SceneObject>, std::string>> cookies_;
};

}  // namespace engine
