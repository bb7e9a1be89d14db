/*
 * Builds numbered keys: prefix "Gun", index 3 and suffix "Unlocked" give "Gun3Unlocked".
 */
#include "game/game_state/saved_keys.hpp"

namespace game::keys {

std::string indexed(std::string_view prefix, int index, std::string_view suffix) {
    std::string key(prefix);
    key += std::to_string(index);
    key += suffix;
    return key;
}

}  // namespace game::keys
