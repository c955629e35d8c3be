/*
 * Ties a navigation mesh to the lifetime of a component. OnCreate keeps the handle it gets from
 * the navigation system, and OnDestroy gives it back. If the asset or the system is missing,
 * OnCreate logs an error and leaves the handle at 0.
 */
#include "game/core/Map.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshData.h"
#include "game/core/LevelPath.h"
#include "game/core/LevelPoint.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"

namespace Skirmora::Core {

void Map::Register(Engine::TypeRegistry& registry) {
    registry.Component<Map>("Map").Field("navMeshData", &Map::navMeshData);
}

void Map::OnCreate() {
    if (!navMeshData) {
        Engine::Log::Error("Map " + Object().Path() + ": navMeshData is not set; the arena has no navigation mesh");
        return;
    }
    _navigation = GetWorld().FindSystem<Engine::NavigationSystem>();
    if (!_navigation) {
        Engine::Log::Error("Map " + Object().Path() + ": the world has no NavigationSystem");
        return;
    }
    // Starts at this node and climbs until there is no parent, so geometry beside the Map in the
    // tree is covered too.
    const Engine::Node* root = &GetNode();
    while (root->Parent()) root = root->Parent();
    _mesh = _navigation->AddData(*navMeshData, root->Object());
}

void Map::OnDestroy() {
    // A handle of 0 means that nothing was registered, so there is nothing to remove.
    if (_navigation && _mesh) _navigation->RemoveData(_mesh);
    _mesh = 0;
}

void RegisterLevelLayoutTypes(Engine::TypeRegistry& registry) {
    LevelPoint::Register(registry);
    LevelPath::Register(registry);
    LevelSpawnPoint::Register(registry);
    LevelSpawnPointSystem::Register(registry);
    Map::Register(registry);
}

}  // namespace Skirmora::Core
