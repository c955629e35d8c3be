/*
 * Scans the list of spawn points once and keeps the one with the greatest distance from a given
 * position.
 */
#include "game/core/LevelSpawnPointSystem.h"

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/LevelSpawnPoint.h"

namespace Skirmora::Core {

void LevelSpawnPointSystem::Register(Engine::TypeRegistry& registry) {
    registry.Component<LevelSpawnPointSystem>("LevelSpawnPointSystem")
        .Field("spawnPoints", &LevelSpawnPointSystem::spawnPoints);
}

LevelSpawnPoint* LevelSpawnPointSystem::GetSpawnPointFarFrom(Engine::Vec3 point) const {
    if (spawnPoints.empty()) return nullptr;
    LevelSpawnPoint* result = spawnPoints.front();
    // Starts at 0 and is replaced only by a strictly greater distance: 3, 7 and 7 pick the second
    // entry.
    float best = 0.0f;
    for (LevelSpawnPoint* s : spawnPoints) {
        if (!s) continue;
        const float d = glm::distance(s->GetNode().Position(), point);
        if (d > best) {
            best = d;
            result = s;
        }
    }
    return result;
}

}  // namespace Skirmora::Core
