/*
 * Searches the patrol points one by one for the nearest that the caller has not excluded, and
 * marks the queried position with a blue debug line.
 */
#include "game/core/LevelPath.h"

#include <algorithm>
#include <limits>

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/DebugDraw.h"
#include "game/core/LevelPoint.h"

namespace Skirmora::Core {

void LevelPath::Register(Engine::TypeRegistry& registry) {
    registry.Component<LevelPath>("LevelPath").Field("levelPoints", &LevelPath::levelPoints);
}

LevelPoint* LevelPath::GetNearestPointTo(Engine::Vec3 point, const std::vector<LevelPoint*>* except) const {
    if (levelPoints.empty()) return nullptr;
    LevelPoint* result = levelPoints.front();
    Engine::DebugDraw::Line(point, point + Engine::WorldUp, {0, 0, 1, 1});
    // Infinity lets the first eligible point win at whatever distance. The comparison below is
    // strict: distances 5, 2 and 2 pick the second entry.
    float best = std::numeric_limits<float>::infinity();
    for (LevelPoint* p : levelPoints) {
        if (!p) continue;
        if (except && std::find(except->begin(), except->end(), p) != except->end()) continue;
        const float d = glm::distance(p->GetNode().Position(), point);
        if (d < best) {
            best = d;
            result = p;
        }
    }
    return result;
}

}  // namespace Skirmora::Core
