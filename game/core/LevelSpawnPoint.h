#pragma once
// A place where a fighter can be put at the start of a round: its position and rotation
// matter. Drawn as a yellow sphere of radius 0.5 in the developer overlay.
#include "engine/core/Component.h"
#include "engine/core/DrawnState.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class LevelSpawnPoint : public Engine::Component, public Engine::DrawnState {
public:
    static void Register(Engine::TypeRegistry& registry);

    void PrepareDrawing() override;  // Development drawing only
};

}  // namespace Skirmora::Core
