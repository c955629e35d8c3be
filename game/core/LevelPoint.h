#pragma once
// A patrol point of the arena: only its position matters. Drawn as a green sphere of
// radius 0.5 in the developer overlay.
#include "engine/core/Component.h"
#include "engine/core/DrawnState.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class LevelPoint : public Engine::Component, public Engine::DrawnState {
public:
    static void Register(Engine::TypeRegistry& registry);

    void PrepareDrawing() override;  // Development drawing only
};

}  // namespace Skirmora::Core
