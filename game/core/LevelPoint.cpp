/*
 * Registers a component without fields and draws its marker, which is skipped unless the debug
 * overlay is on.
 */
#include "game/core/LevelPoint.h"

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/DebugDraw.h"

namespace Skirmora::Core {

void LevelPoint::Register(Engine::TypeRegistry& registry) { registry.Component<LevelPoint>("LevelPoint"); }

void LevelPoint::PrepareDrawing() {
    if (Engine::DebugDraw::IsOverlayOn()) Engine::DebugDraw::Sphere(GetNode().Position(), 0.5f, {0, 1, 0, 1});
}

}  // namespace Skirmora::Core
