#pragma once
// The character the player picked on the character screen, for the rest of the run: the
// drawn gun is held in that character's sleeves, and the cut scenes show that character. Kept in memory only, as the screen's
// choice is a display choice: nothing is saved, and a new run starts with "ghost".

#include <string>

#include "engine/world.hpp"

namespace fps {

struct ChosenCharacter {
    static constexpr const char* kDefault = "ghost";
    std::string name = kDefault;  // "ghost" or "viper": the models player_NAME, sleeves hands.NAME

    // The world's, made on first use and kept until the world ends.
    static ChosenCharacter& of(engine::World& world);
};

}  // namespace fps
