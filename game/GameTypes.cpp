#include "game/GameTypes.h"

#include "engine/core/TypeRegistry.h"

namespace Skirmora {

void RegisterGameTypes() {
    [[maybe_unused]] Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
    // Each area adds its own Register calls here.
}

}  // namespace Skirmora
