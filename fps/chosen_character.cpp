/*
 * Looks the choice up among the world's services and, when absent, registers a new one the world
 * keeps.
 */
#include "fps/chosen_character.hpp"

#include <memory>

namespace fps {

ChosenCharacter& ChosenCharacter::of(engine::World& world) {
    if (auto* c = world.services().find<ChosenCharacter>()) return *c;
    auto made = std::make_shared<ChosenCharacter>();
    world.services().set<ChosenCharacter>(made.get());
    world.adopt(made);
    return *made;
}

}  // namespace fps
