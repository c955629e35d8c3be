/*
 * Registers a component without fields and draws its marker at the node's position, only while the
 * debug overlay is on.
 */
#include "game/core/LevelSpawnPoint.h"

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/DebugDraw.h"

namespace Skirmora::Core {

void LevelSpawnPoint::Register(Engine::TypeRegistry& registry) {
    registry.Component<LevelSpawnPoint>("LevelSpawnPoint");
}

void LevelSpawnPoint::PrepareDrawing() {
    if (Engine::DebugDraw::IsOverlayOn()) Engine::DebugDraw::Sphere(GetNode().Position(), 0.5f, {1, 1, 0, 1});
}

}  // namespace Skirmora::Core
