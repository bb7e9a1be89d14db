#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::hazards {
// The level hazards and scene utilities, for scene files and calls by name.
void registerKinds(engine::TypeRegistry& types);
}  // namespace game::hazards
