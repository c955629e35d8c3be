#pragma once
// Marks the opponent's world-space interface; it holds a reference to the opponent and has
// no behaviour.
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}
namespace Skirmora::Combat {
class Fighter;
}

namespace Skirmora::UI {

class EnemyIndicator : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Scene data: the opponent.
    Combat::Fighter* _enemy = nullptr;
};

}  // namespace Skirmora::UI
