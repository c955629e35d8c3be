#pragma once
// The arena's spawn points; the round flow puts each fighter on the one farthest from a
// position.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class LevelSpawnPoint;

class LevelSpawnPointSystem : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The spawn points in scene order; the arenas hold at least one.
    std::vector<LevelSpawnPoint*> spawnPoints;

    /// The entry farthest from `point` (straight line); ties go to the earlier entry, and
    /// when every distance is 0 the first one is returned. Null only for an empty list.
    LevelSpawnPoint* GetSpawnPointFarFrom(Engine::Vec3 point) const;
};

}  // namespace Skirmora::Core
