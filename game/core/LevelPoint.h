#pragma once
// A patrol point of the arena: only its position matters. Drawn as a green sphere of
// radius 0.5 in the developer overlay.
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class LevelPoint : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnUpdate() override;  // Development drawing only
};

}  // namespace Skirmora::Core
