#pragma once
// Marks a character's world-space interface (its bars above the head); the character hides
// it when it wins the match.
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::UI {

class CharacterWorldUI : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Switches its own scene object off.
    void HideUI();
};

}  // namespace Skirmora::UI
