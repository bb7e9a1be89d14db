/*
 * Registers five named operations that controls can call on an object, each forwarding to a static
 * function with an empty body, and keeps a single instance alive across scene loads.
 */
#include "game/ads/adds.hpp"

#include "engine/describe.hpp"

namespace game {

ENGINE_DEFINE_KIND(Adds)

void Adds::describe(engine::TypeBuilder<Adds>& t) {
    // Controls call operations on an object by name; these land on the static call points.
    auto add = [&](const char* name, void (*fn)()) {
        t.info().addOperation({name, engine::Arg::Kind::None, [fn, name](engine::Component&, const engine::Arg& a) {
                                   if (a.kind != engine::Arg::Kind::None)
                                       throw engine::OperationError(std::string("Adds.") + name + " takes no argument");
                                   fn();
                               }});
    };
    add("ShowIntAdd", &Adds::ShowIntAdd);
    add("ShowBannerAdd", &Adds::ShowBannerAdd);
    add("ShowBannerAddTop", &Adds::ShowBannerAddTop);
    add("DestroyBannerAdd", &Adds::DestroyBannerAdd);
    add("ShowVideoAdd", &Adds::ShowVideoAdd);
}

void Adds::onCreate() {
    // A later copy destroys its whole object, not just this component, and returns before it can
    // replace the instance.
    if (instance_) {
        world().destroy(object());
        return;
    }
    instance_ = this;
    world().keepAcrossLoads(object());
}

}  // namespace game
