/*
 * Registers the component with its one field, through which scene data supplies the opponent.
 */
#include "game/ui/EnemyIndicator.h"

#include "engine/core/TypeRegistry.h"
#include "game/combat/Fighter.h"

namespace Skirmora::UI {

void EnemyIndicator::Register(Engine::TypeRegistry& registry) {
    registry.Component<EnemyIndicator>("EnemyIndicator").Field("_enemy", &EnemyIndicator::_enemy);
}

}  // namespace Skirmora::UI
