#include "kit/KitTypes.h"

#include "engine/core/TypeRegistry.h"

namespace Lanthorn {

void RegisterKitTypes() {
    [[maybe_unused]] Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
}

}  // namespace Lanthorn
