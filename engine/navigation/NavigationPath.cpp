// Path queries on the active mesh, for code that steers by itself (the autopilot) rather
// than through an agent.
#include <cmath>

#include "engine/navigation/NavigationInternal.h"
#include "engine/navigation/NavigationSystem.h"

namespace Engine {

namespace {
constexpr int kMaxPathPolygons = 256;
constexpr int kMaxCorners = 64;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool NavigationSystem::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    const NavMesh* m = _impl->Active();
    if (!m || !Finite(from) || !Finite(to)) return false;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(m->query->findNearestPoly(&from.x, kPlaceExtents, &m->filter, &startRef, start)) || !startRef)
        return false;
    if (dtStatusFailed(m->query->findNearestPoly(&to.x, kPlaceExtents, &m->filter, &endRef, end)) || !endRef)
        return false;
    dtPolyRef polygons[kMaxPathPolygons];
    int polygonCount = 0;
    if (dtStatusFailed(m->query->findPath(startRef, endRef, start, end, &m->filter, polygons, &polygonCount,
                                          kMaxPathPolygons)) ||
        polygonCount == 0)
        return false;
    // A partial path stops in the last polygon reached: aim at its point nearest the end.
    float target[3] = {end[0], end[1], end[2]};
    if (polygons[polygonCount - 1] != endRef)
        m->query->closestPointOnPoly(polygons[polygonCount - 1], end, target, nullptr);
    float points[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int count = 0;
    if (dtStatusFailed(m->query->findStraightPath(start, target, polygons, polygonCount, points, flags, refs, &count,
                                                  kMaxCorners, 0)) ||
        count == 0)
        return false;
    corners.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) corners.push_back(FromDt(&points[3 * i]));
    return true;
}

}  // namespace Engine
