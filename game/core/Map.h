#pragma once
// Registers the arena's navigation data with the world's NavigationSystem when it is
// created: the mesh is baked then from the static colliders of the Map's whole object
// tree (its topmost ancestor down). Destroying the Map removes the mesh again.
#include "engine/core/Component.h"
#include "engine/navigation/NavigationSystem.h"

namespace Engine {
class NavMeshData;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class Map : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The arena's navigation data asset ("navigation/Arena").
    Engine::NavMeshData* navMeshData = nullptr;

    /// The registered mesh, 0 when none.
    Engine::NavMeshHandle MeshHandle() const { return _mesh; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Engine::NavigationSystem* _navigation = nullptr;
    Engine::NavMeshHandle _mesh = 0;
};

/// Registers LevelPoint, LevelPath, LevelSpawnPoint, LevelSpawnPointSystem and Map.
void RegisterLevelLayoutTypes(Engine::TypeRegistry& registry);

}  // namespace Skirmora::Core
