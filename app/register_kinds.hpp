#pragma once

namespace engine {
class TypeRegistry;
}

namespace app {

// Every component kind the game's scenes may name; called once per world before a scene loads.
void registerKinds(engine::TypeRegistry& types);

}  // namespace app
