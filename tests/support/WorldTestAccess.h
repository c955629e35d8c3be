#pragma once
// The world's loader-only calls, for tests and benchmarks that build or remove objects
// the way the scene loader does (game code has no access to them).
#include "engine/core/World.h"

namespace Engine {

class WorldTestAccess {
public:
    static void ActivateBuilt(World& world, SceneObject& root) { world.ActivateBuilt(root); }
    /// Removes the object and its descendants now, running their hooks.
    static void DestroyNow(World& world, SceneObject& object) { world.DestroyNow(object); }
};

}  // namespace Engine
