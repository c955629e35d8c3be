#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::World {

/// Registers the pickups, the trap, the bush, the camera-facing component and the pickup
/// model's motion.
void RegisterWorldTypes(Engine::TypeRegistry& registry);

}  // namespace Skirmora::World
