#include "game/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/combat/Weapon.h"
#include "game/core/Health.h"
#include "game/core/LevelManager.h"
#include "game/core/Map.h"
#include "game/gameplay/Character.h"

namespace Skirmora {

void RegisterGameTypes() {
    [[maybe_unused]] Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
    // Each area adds its own Register calls here.
    Core::Health::Register(registry);
    Combat::Weapon::Register(registry);
    GamePlay::Character::Register(registry);
    Core::LevelManager::Register(registry);
    Core::RegisterLevelLayoutTypes(registry);
}

}  // namespace Skirmora
