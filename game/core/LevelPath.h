#pragma once
// The arena's patrol points; the opponent's idle patrol asks it for the nearest point it
// has not visited yet.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class LevelPoint;

class LevelPath : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The patrol points in scene order; the arenas hold at least one.
    std::vector<LevelPoint*> levelPoints;

    int LevelPointsCount() const { return static_cast<int>(levelPoints.size()); }

    /// The entry nearest `point` (straight line) that `except` does not hold; ties go to the
    /// earlier entry, and with every entry excluded the first one is returned. Null only
    /// for an empty list.
    LevelPoint* GetNearestPointTo(Engine::Vec3 point, const std::vector<LevelPoint*>* except = nullptr) const;
};

}  // namespace Skirmora::Core
