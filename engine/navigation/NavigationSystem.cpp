#include "engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationInternal.h"

namespace Engine {

namespace {

constexpr float kMaxAgentRadius = 2.0f;
constexpr int kMaxQueryNodes = 2048;
// A path this short counts as walked to its end.
constexpr float kArrived = 0.05f;
// The collision range of an agent alone in its crowd. The range picks the other agents it
// steers clear of and the walls of its local boundary; the boundary only feeds obstacle
// avoidance, which our agents do not use, so alone the range changes no move. Kept tiny,
// the crowd's boundary update is cheap.
constexpr float kAloneCollisionRange = 0.01f;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

NavMesh::~NavMesh() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// The small box holds a subsequence, in the same order, of the polygons the place box holds
// (both are looked up in the same tree; Detour keeps the first of equally near ones). Its
// nearest is therefore the place box's whenever no polygon outside it can be nearer: one
// outside lies beyond the small half size on some axis (squared distance above its square),
// and one straight above or below beyond it vertically (Detour's over-polygon distance above
// (half height - climb) squared). Kept well inside that bound.
dtStatus NavMesh::NearestPlace(const float* point, dtPolyRef* ref, float* nearest) const {
    // Bits, not values: -0 and 0 are different keys (a lookup of either gives its own answer).
    const uint32_t key[3] = {std::bit_cast<uint32_t>(point[0]), std::bit_cast<uint32_t>(point[1]),
                             std::bit_cast<uint32_t>(point[2])};
    // Answered as Detour does: the polygon only on success, the point only where one was found.
    const auto answer = [&](const Place& p) {
        if (dtStatusFailed(p.status)) return p.status;
        *ref = p.ref;
        if (nearest && p.ref) std::copy(p.nearest, p.nearest + 3, nearest);
        return p.status;
    };
    for (int i = 0; i < _placeCount; ++i) {
        const Place& p = _places[i];
        if (p.point[0] == key[0] && p.point[1] == key[1] && p.point[2] == key[2]) return answer(p);
    }
    Place& p = _places[_placeNext];
    _placeNext = (_placeNext + 1) % static_cast<int>(std::size(_places));
    _placeCount = std::min(_placeCount + 1, static_cast<int>(std::size(_places)));
    std::copy(key, key + 3, p.point);
    p.ref = 0;
    p.status = LookUpPlace(point, &p.ref, p.nearest);
    return answer(p);
}

namespace {
// The polygons a search box touches, in Detour's order.
struct Touched final : dtPolyQuery {
    static constexpr int kMost = 128;
    dtPolyRef refs[kMost];
    int count = 0;
    bool overflow = false;
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* found, int n) override {
        for (int i = 0; i < n; ++i) {
            if (count == kMost) {
                overflow = true;
                return;
            }
            refs[count++] = found[i];
        }
    }
};
}  // namespace

// Detour measures each polygon the box touches, in order, and keeps the first of the least
// "distance" (see LookUpPlace). A polygon's distance is at least the squared distance, seen
// from above, from the point to its plan's bounds: measured nearest-bound first, the rest are
// left out once that exceeds the least found. Where two measured distances come within
// rounding of each other, which one Detour keeps is its own arithmetic's to say: it is asked.
dtStatus NavMesh::Nearest(const float* point, const float* extents, dtPolyRef* ref, float* nearest,
                          bool* overPolygon) const {
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile* tile = navMesh.getMaxTiles() == 1 ? navMesh.getTile(0) : nullptr;
    const auto detour = [&] { return query->findNearestPoly(point, extents, &filter, ref, nearest, overPolygon); };
    if (!tile || !tile->header) return detour();
    const int polyCount = tile->header->polyCount;
    if (_planBounds.size() != static_cast<size_t>(polyCount) * 4) PrepareLookups();
    Touched touched;
    const dtStatus status = query->queryPolygons(point, extents, &filter, &touched);
    if (dtStatusFailed(status)) return status;
    if (touched.overflow) return detour();
    struct Candidate {
        float least;
        int order;
    };
    Candidate candidates[Touched::kMost];
    const dtPolyRef base = navMesh.getPolyRefBase(tile);
    for (int i = 0; i < touched.count; ++i) {
        const int index = static_cast<int>(navMesh.decodePolyIdPoly(touched.refs[i]));
        if (index >= polyCount || (base | static_cast<dtPolyRef>(index)) != touched.refs[i]) return detour();
        const float* b = &_planBounds[static_cast<size_t>(index) * 4];
        const float dx = std::max({b[0] - point[0], 0.0f, point[0] - b[2]});
        const float dz = std::max({b[1] - point[2], 0.0f, point[2] - b[3]});
        candidates[i] = {(dx * dx + dz * dz) * (1.0f - 1e-5f), i};
    }
    std::sort(candidates, candidates + touched.count,
              [](const Candidate& a, const Candidate& b) { return a.least < b.least || (a.least == b.least && a.order < b.order); });
    const float climb = tile->header->walkableClimb;
    const auto slack = [](float d) { return d * 1e-5f + 1e-12f; };
    float best = std::numeric_limits<float>::max(), bestAt[3];
    int bestOrder = -1;
    bool bestOver = false, close = false;
    for (int k = 0; k < touched.count; ++k) {
        const Candidate& c = candidates[k];
        if (bestOrder >= 0 && c.least > best + slack(best)) break;
        float at[3];
        bool over = false;
        query->closestPointOnPoly(touched.refs[c.order], point, at, &over);
        const float diff[3] = {point[0] - at[0], point[1] - at[1], point[2] - at[2]};
        float d;
        if (over) {
            d = std::abs(diff[1]) - climb;
            d = d > 0.0f ? d * d : 0.0f;
        } else {
            d = diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2];
        }
        if (!(d < std::numeric_limits<float>::max())) continue;
        if (bestOrder >= 0 && std::abs(d - best) <= slack(std::max(d, best))) close = true;
        if (bestOrder < 0 || d < best) {
            best = d;
            bestOrder = c.order;
            bestOver = over;
            std::copy(at, at + 3, bestAt);
        }
    }
    if (close) return detour();
    *ref = bestOrder >= 0 ? touched.refs[bestOrder] : 0;
    if (nearest && *ref) {
        std::copy(bestAt, bestAt + 3, nearest);
        if (overPolygon) *overPolygon = bestOver;
    }
    return DT_SUCCESS;
}

dtStatus NavMesh::LookUpPlace(const float* point, dtPolyRef* ref, float* nearest) const {
    if (StandingOn(point, kPlaceExtents[1], ref, nearest)) return DT_SUCCESS;
    constexpr float kNear[3] = {0.5f, 1.0f, 0.5f};
    static_assert(kNear[0] <= kPlaceExtents[0] && kNear[1] <= kPlaceExtents[1] && kNear[2] <= kPlaceExtents[2]);
    // Our bakes are one tile (dtNavMesh::init from one tile's data).
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile* tile = navMesh.getMaxTiles() == 1 ? navMesh.getTile(0) : nullptr;
    if (tile && tile->header) {
        const float climb = tile->header->walkableClimb;
        const float over = kNear[1] > climb ? (kNear[1] - climb) * (kNear[1] - climb) : 0.0f;
        const float bound = 0.95f * std::min({kNear[0] * kNear[0], kNear[1] * kNear[1], kNear[2] * kNear[2], over});
        bool overPoly = false;
        dtPolyRef found = 0;
        float at[3];
        if (dtStatusSucceed(Nearest(point, kNear, &found, at, &overPoly)) && found) {
            const float diff[3] = {point[0] - at[0], point[1] - at[1], point[2] - at[2]};
            float d = diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2];
            if (overPoly) {
                const float h = std::abs(diff[1]) - climb;
                d = h > 0.0f ? h * h : 0.0f;
            }
            if (d < bound) {
                *ref = found;
                if (nearest) std::copy(at, at + 3, nearest);
                return DT_SUCCESS;
            }
        }
    }
    return Nearest(point, kPlaceExtents, ref, nearest);
}

// Detour's nearest polygon is the first, in its search order, of the least "distance": 0 for a
// polygon the point is over, within the climb; the squared distance to its nearest point
// otherwise. A point at least kDeep inside a polygon (seen from above) that overlaps no other
// one lies at least kDeep - kTouch from every other polygon: it is over none of them and its
// distance to each is above 0. Over that one, within the climb, it is at 0: the only polygon
// at the least distance, whatever the order. Its nearest point is the one Detour works out
// for it, by the same call.
namespace {
constexpr float kDeep = 1e-3f;
constexpr float kTouch = 1e-4f;
constexpr int kMostSteps = 12;

// Twice the signed area of a polygon's plan (x, z): its winding.
float PlanArea(const dtMeshTile& tile, const dtPoly& poly) {
    float area = 0.0f;
    for (int j = 0; j < poly.vertCount; ++j) {
        const float* a = &tile.verts[poly.verts[j] * 3];
        const float* b = &tile.verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        area += a[0] * b[2] - b[0] * a[2];
    }
    return area;
}

// True when every vertex of `other` lies outside (within kTouch) the line of one of `poly`'s
// edges: the two plans do not overlap.
bool SeparatedByAnEdgeOf(const dtMeshTile& tile, const dtPoly& poly, const dtPoly& other) {
    const float winding = PlanArea(tile, poly) > 0.0f ? 1.0f : -1.0f;
    for (int j = 0; j < poly.vertCount; ++j) {
        const float* a = &tile.verts[poly.verts[j] * 3];
        const float* b = &tile.verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        const float length = std::sqrt(ex * ex + ez * ez);
        if (!(length > 0.0f)) continue;
        bool outside = true;
        for (int k = 0; k < other.vertCount && outside; ++k) {
            const float* v = &tile.verts[other.verts[k] * 3];
            outside = winding * (ex * (v[2] - a[2]) - ez * (v[0] - a[0])) <= kTouch * length;
        }
        if (outside) return true;
    }
    return false;
}
// The first of a polygon's `count` edges (kept as NavMesh::_edges has them, its plan's winding
// sign `winding`) that `point` lies outside of, or -1; `deep` false when it lies within kDeep
// of some edge's line.
int EdgeCrossed(const float* edges, int count, float winding, const float* point, bool& deep) {
    for (int j = 0; j < count; ++j, edges += 5) {
        const float side = winding * (edges[2] * (point[2] - edges[1]) - edges[3] * (point[0] - edges[0]));
        if (side < 0.0f) return j;
        if (side * side < edges[4]) deep = false;
    }
    return -1;
}
}  // namespace

// A point this deep inside a polygon's plan is inside by Detour's crossing test too (which
// closestPointOnPolyBoundary and getPolyHeight use): its margin dwarfs the test's rounding.
bool NavMesh::DeepInside(dtPolyRef ref, const float* point) const {
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile* tile = navMesh.getMaxTiles() == 1 ? navMesh.getTile(0) : nullptr;
    if (!tile || !tile->header || !std::isfinite(point[0] + point[1] + point[2])) return false;
    const int polyCount = tile->header->polyCount;
    if (_winding.size() != static_cast<size_t>(polyCount)) PrepareLookups();
    const int index = static_cast<int>(navMesh.decodePolyIdPoly(ref));
    if (index >= polyCount || (navMesh.getPolyRefBase(tile) | static_cast<dtPolyRef>(index)) != ref) return false;
    const dtPoly& poly = tile->polys[index];
    const float winding = _winding[static_cast<size_t>(index)];
    if (poly.getType() != DT_POLYTYPE_GROUND || winding == 0.0f) return false;
    bool deep = true;
    return EdgeCrossed(&_edges[_edgeStart[static_cast<size_t>(index)]], poly.vertCount, winding, point, deep) < 0 && deep;
}

void NavMesh::PrepareLookups() const {
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile* tile = navMesh.getMaxTiles() == 1 ? navMesh.getTile(0) : nullptr;
    if (!tile || !tile->header) return;
    const int polyCount = tile->header->polyCount;
    _aloneInPlan.assign(static_cast<size_t>(polyCount), -1);
    _planBounds.assign(static_cast<size_t>(polyCount) * 4, 0.0f);
    _winding.assign(static_cast<size_t>(polyCount), 0.0f);
    _edgeStart.assign(static_cast<size_t>(polyCount), 0);
    _edges.clear();
    _flatHeight.assign(static_cast<size_t>(polyCount), std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        _edgeStart[static_cast<size_t>(i)] = _edges.size();
        for (int j = 0; j < poly.vertCount; ++j) {
            const float* a = &tile->verts[poly.verts[j] * 3];
            const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            const float ex = b[0] - a[0], ez = b[2] - a[2];
            _edges.insert(_edges.end(), {a[0], a[2], ex, ez, kDeep * kDeep * (ex * ex + ez * ez)});
        }
        const float area = PlanArea(*tile, poly);
        _winding[static_cast<size_t>(i)] = area > 0.0f ? 1.0f : area < 0.0f ? -1.0f : 0.0f;
        if (poly.getType() == DT_POLYTYPE_GROUND && poly.vertCount > 0 && tile->detailMeshes) {
            const dtPolyDetail& detail = tile->detailMeshes[i];
            const float height = tile->verts[poly.verts[0] * 3 + 1];
            // -0 is left out: Detour's interpolation over a flat triangle gives it as +0.
            bool flat = std::isfinite(height) && !std::signbit(height) && detail.triCount > 0;
            for (int j = 0; j < poly.vertCount && flat; ++j)
                flat = std::bit_cast<uint32_t>(tile->verts[poly.verts[j] * 3 + 1]) == std::bit_cast<uint32_t>(height);
            for (int j = 0; j < detail.vertCount && flat; ++j)
                flat = std::bit_cast<uint32_t>(tile->detailVerts[(detail.vertBase + j) * 3 + 1]) ==
                       std::bit_cast<uint32_t>(height);
            if (flat) _flatHeight[static_cast<size_t>(i)] = height;
        }
        float* b = &_planBounds[static_cast<size_t>(i) * 4];
        b[0] = b[1] = std::numeric_limits<float>::infinity();
        b[2] = b[3] = -std::numeric_limits<float>::infinity();
        for (int j = 0; j < poly.vertCount; ++j) {
            const float* v = &tile->verts[poly.verts[j] * 3];
            b[0] = std::min(b[0], v[0]);
            b[1] = std::min(b[1], v[2]);
            b[2] = std::max(b[2], v[0]);
            b[3] = std::max(b[3], v[2]);
        }
    }
}

bool NavMesh::AloneInPlan(int index) const {
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile& tile = *navMesh.getTile(0);
    const int polyCount = tile.header->polyCount;
    if (_aloneInPlan.size() != static_cast<size_t>(polyCount)) PrepareLookups();
    signed char& alone = _aloneInPlan[static_cast<size_t>(index)];
    if (alone >= 0) return alone == 1;
    const dtPoly& poly = tile.polys[index];
    const float* bounds = &_planBounds[static_cast<size_t>(index) * 4];
    alone = 1;
    for (int i = 0; i < polyCount && alone == 1; ++i) {
        const dtPoly& other = tile.polys[i];
        const float* b = &_planBounds[static_cast<size_t>(i) * 4];
        if (i == index || other.getType() != DT_POLYTYPE_GROUND || b[0] > bounds[2] || b[2] < bounds[0] ||
            b[1] > bounds[3] || b[3] < bounds[1])
            continue;
        if (!SeparatedByAnEdgeOf(tile, poly, other) && !SeparatedByAnEdgeOf(tile, other, poly)) alone = 0;
    }
    return alone == 1;
}

bool NavMesh::StandingOn(const float* point, float halfHeight, dtPolyRef* ref, float* nearest) const {
    const dtNavMesh& navMesh = *mesh;
    const dtMeshTile* tile = navMesh.getMaxTiles() == 1 ? navMesh.getTile(0) : nullptr;
    if (!tile || !tile->header || !std::isfinite(point[0] + point[1] + point[2])) return false;
    // Start from the polygon found nearest the point among the last ones found.
    dtPolyRef from = 0;
    float best = std::numeric_limits<float>::infinity();
    if (_lastStoodOn) {
        const float dx = _lastStoodAt[0] - point[0], dz = _lastStoodAt[2] - point[2];
        best = dx * dx + dz * dz;
        from = _lastStoodOn;
    }
    for (int i = 0; i < _placeCount; ++i) {
        const Place& p = _places[i];
        if (!p.ref || dtStatusFailed(p.status)) continue;
        const float dx = p.nearest[0] - point[0], dz = p.nearest[2] - point[2];
        if (dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            from = p.ref;
        }
    }
    if (!from) return false;
    const int polyCount = tile->header->polyCount;
    if (_winding.size() != static_cast<size_t>(polyCount)) PrepareLookups();
    const dtPolyRef base = navMesh.getPolyRefBase(tile);
    int index = static_cast<int>(navMesh.decodePolyIdPoly(from));
    if (index >= polyCount || (base | static_cast<dtPolyRef>(index)) != from) return false;
    for (int step = 0;; ++step) {
        const dtPoly& poly = tile->polys[index];
        if (poly.getType() != DT_POLYTYPE_GROUND || step == kMostSteps) return false;
        const float winding = _winding[static_cast<size_t>(index)];
        if (winding == 0.0f) return false;
        bool deep = true;
        const int across = EdgeCrossed(&_edges[_edgeStart[static_cast<size_t>(index)]], poly.vertCount, winding, point, deep);
        if (across >= 0) {
            // Outside this edge: on to the polygon beyond it, if there is one in this tile.
            const unsigned short next = poly.neis[across];
            if (next == 0 || (next & DT_EXT_LINK) || next - 1 >= tile->header->polyCount) return false;
            index = next - 1;
            continue;
        }
        if (!deep || !AloneInPlan(index)) return false;
        const dtPolyRef found = base | static_cast<dtPolyRef>(index);
        // The filter's test (Detour keeps it inline in its library).
        if (!(poly.flags & filter.getIncludeFlags()) || (poly.flags & filter.getExcludeFlags())) return false;
        float at[3];
        const float flat = _flatHeight[static_cast<size_t>(index)];
        if (!std::isnan(flat)) {
            // Deep inside, the point is over the polygon by Detour's crossing test too, and its
            // height there, interpolated over a flat detail triangle, is that height exactly.
            at[0] = point[0];
            at[1] = flat;
            at[2] = point[2];
        } else {
            bool over = false;
            if (dtStatusFailed(query->closestPointOnPoly(found, point, at, &over)) || !over) return false;
        }
        const float height = std::abs(point[1] - at[1]);
        if (height - tile->header->walkableClimb > 0.0f || !(height <= halfHeight)) return false;
        *ref = found;
        if (nearest) std::copy(at, at + 3, nearest);
        _lastStoodOn = found;
        std::copy(at, at + 3, _lastStoodAt);
        return true;
    }
}

// [SECTION] Meshes

NavigationSystem::NavigationSystem() : _impl(std::make_unique<Impl>()) {}

NavigationSystem::~NavigationSystem() {
    for (NavigationAgent* a : _impl->agents) {
        if (a->_measure) _impl->Measure(*a);
        a->_system = nullptr;
        a->_crowdIndex = -1;
        a->_meshId = 0;
    }
}

NavMeshHandle NavigationSystem::AddData(const NavMeshData& data, const SceneObject& source) {
    const NavMeshGeometry geometry = NavMeshGeometry::FromColliders(source, data.settings);
    return AddGeometry(data.settings, geometry, "'" + data.Name() + "' baked from " + source.Path());
}

NavMeshHandle NavigationSystem::AddGeometry(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry,
                                            const std::string& name) {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
    if (!BakeNavMeshCached(settings, geometry, &data, &size, error)) {
        Log::Error("navigation mesh " + name + ": " + error);
        return 0;
    }
    auto m = std::make_unique<NavMesh>();
    m->name = name;
    m->mesh = dtAllocNavMesh();
    if (!m->mesh || dtStatusFailed(m->mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Log::Error("navigation mesh " + name + ": Detour rejected the baked data");
        return 0;
    }
    m->query = dtAllocNavMeshQuery();
    m->crowd = dtAllocCrowd();
    if (!m->query || dtStatusFailed(m->query->init(m->mesh, kMaxQueryNodes)) || !m->crowd ||
        !m->crowd->init(kFirstAgents, kMaxAgentRadius, m->mesh)) {
        Log::Error("navigation mesh " + name + ": out of memory");
        return 0;
    }
    const dtNavMesh& mesh = *m->mesh;
    if (const dtMeshTile* tile = mesh.getTile(0); tile && tile->header) m->polygonCount = tile->header->polyCount;
    m->waysLeft.resize(kFirstAgents);
    m->PrepareLookups();  // before any fight: lookups allocate nothing
    m->id = _impl->nextId++;
    // Agents move over to the newest mesh.
    for (NavigationAgent* a : _impl->agents) _impl->Detach(*a);
    _impl->meshes.push_back(std::move(m));
    for (NavigationAgent* a : _impl->agents) _impl->Place(*a);
    return _impl->meshes.back()->id;
}

void NavigationSystem::RemoveData(NavMeshHandle handle) {
    auto& meshes = _impl->meshes;
    auto it = std::find_if(meshes.begin(), meshes.end(), [&](const auto& m) { return m->id == handle; });
    if (it == meshes.end()) return;
    for (NavigationAgent* a : _impl->agents)
        if (a->_meshId == handle) {
            if (a->_measure) _impl->Measure(*a);
            a->_crowdIndex = -1;
            a->_meshId = 0;
        }
    meshes.erase(it);
    for (NavigationAgent* a : _impl->agents) _impl->Place(*a);
}

bool NavigationSystem::HasData() const { return !_impl->meshes.empty(); }

int NavigationSystem::PolygonCount(NavMeshHandle handle) const {
    const NavMesh* m = _impl->Find(handle);
    return m ? m->polygonCount : 0;
}

bool NavigationSystem::SamplePosition(Vec3 point, float maxDistance, Vec3* position) const {
    return _impl->Sample(point, maxDistance, position, false);
}

bool NavigationSystem::Impl::Sample(Vec3 point, float maxDistance, Vec3* position, bool plain) const {
    if (position) *position = point;
    if (!Finite(point) || !(maxDistance >= 0.0f)) return false;
    const float reach = std::max(std::min(maxDistance, 1.0e4f), 1e-3f);
    const float extents[3] = {reach, reach, reach};
    float best = std::numeric_limits<float>::infinity();
    for (const auto& m : meshes) {
        dtPolyRef ref = 0;
        float nearest[3];
        // Success with ref 0 means nothing in the box; the box's corners lie farther away
        // than its half size, so the distance is checked here.
        if ((plain || !m->StandingOn(&point.x, reach, &ref, nearest)) &&
            (dtStatusFailed(plain ? m->query->findNearestPoly(&point.x, extents, &m->filter, &ref, nearest)
                                  : m->Nearest(&point.x, extents, &ref, nearest)) ||
             !ref))
            continue;
        const float d = glm::distance(FromDt(nearest), point);
        if (d <= maxDistance && d < best) {
            best = d;
            if (position) *position = FromDt(nearest);
        }
    }
    return std::isfinite(best);
}

NavMeshPathStatus NavigationSystem::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, size_t maxCorners) const {
    corners.clear();
    const NavMesh* m = _impl->Active();
    if (!m || !Finite(from) || !Finite(to)) return NavMeshPathStatus::Invalid;
    return m->KeptPath(from, to, corners, static_cast<int>(std::clamp<size_t>(maxCorners, 1, kMaxStraightPath)));
}

NavMeshPathStatus NavMesh::KeptPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, int limit) const {
    const uint32_t a[3] = {std::bit_cast<uint32_t>(from.x), std::bit_cast<uint32_t>(from.y),
                           std::bit_cast<uint32_t>(from.z)};
    const uint32_t b[3] = {std::bit_cast<uint32_t>(to.x), std::bit_cast<uint32_t>(to.y), std::bit_cast<uint32_t>(to.z)};
    if (corners.capacity() < static_cast<size_t>(kMaxStraightPath)) corners.reserve(kMaxStraightPath);  // once
    for (int i = 0; i < _pathCount; ++i) {
        const KeptPathEntry& e = _paths[i];
        // A path kept whole, or to at least as many corners as asked for.
        if (std::equal(a, a + 3, e.from) && std::equal(b, b + 3, e.to) && (e.count < e.limit || e.limit >= limit)) {
            corners.assign(e.corners, e.corners + std::min(e.count, limit));
            return e.status;
        }
    }
    const NavMeshPathStatus status = Path(from, to, corners, false, limit);
    KeptPathEntry& e = _paths[_pathNext];
    _pathNext = (_pathNext + 1) % static_cast<int>(std::size(_paths));
    _pathCount = std::min(_pathCount + 1, static_cast<int>(std::size(_paths)));
    std::copy(a, a + 3, e.from);
    std::copy(b, b + 3, e.to);
    e.status = status;
    e.count = static_cast<int>(corners.size());
    e.limit = limit;
    std::copy(corners.begin(), corners.end(), e.corners);
    return status;
}

NavMeshPathStatus NavMesh::Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners, bool plain, int limit) const {
    corners.clear();
    dtPolyRef start = 0, end = 0;
    float startPoint[3], endPoint[3];
    const auto place = [&](const float* point, dtPolyRef* ref, float* nearest) {
        return plain ? query->findNearestPoly(point, kPlaceExtents, &filter, ref, nearest)
                     : NearestPlace(point, ref, nearest);
    };
    if (dtStatusFailed(place(&from.x, &start, startPoint)) || !start || dtStatusFailed(place(&to.x, &end, endPoint)) ||
        !end)
        return NavMeshPathStatus::Invalid;
    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    const dtStatus status = query->findPath(start, end, startPoint, endPoint, &filter, polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return NavMeshPathStatus::Invalid;
    // A partial path ends in the polygon nearest the goal: walk to its nearest point.
    float goal[3] = {endPoint[0], endPoint[1], endPoint[2]};
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys[polyCount - 1] != end;
    if (partial) query->closestPointOnPoly(polys[polyCount - 1], endPoint, goal, nullptr);
    // Detour works the corners out in order and stops when the buffer is full: the first
    // `limit` are those of the whole path.
    float points[kMaxStraightPath * 3];
    int count = 0;
    query->findStraightPath(startPoint, goal, polys, polyCount, points, nullptr, nullptr, &count,
                            std::clamp(limit, 1, kMaxStraightPath));
    if (corners.capacity() < static_cast<size_t>(kMaxStraightPath)) corners.reserve(kMaxStraightPath);  // once
    for (int i = 0; i < count; ++i) corners.push_back(FromDt(&points[3 * i]));
    return partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

NavigationSystem* NavigationSystem::In(const World& world) { return world.FindSystem<NavigationSystem>(); }

// [SECTION] Agents

NavMesh* NavigationSystem::Impl::Find(NavMeshHandle id) const {
    for (const auto& m : meshes)
        if (m->id == id) return m.get();
    return nullptr;
}

dtCrowdAgentParams NavigationSystem::Impl::Params(const NavigationAgent& a, bool stopped, bool alone) const {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = stopped ? 0.0f : std::max(a.speed, 0.0f);
    p.collisionQueryRange = alone ? kAloneCollisionRange : p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.separationWeight = 0.0f;
    p.userData = const_cast<NavigationAgent*>(&a);
    return p;
}

bool NavigationSystem::Impl::Place(NavigationAgent& a) {
    NavMesh* m = Active();
    if (!m) return false;
    if (a._crowdIndex >= 0 && a._meshId == m->id) return true;
    Detach(a);
    const Vec3 at = a.GetNode().Position();
    dtPolyRef ref = 0;
    float nearest[3];
    if (!Finite(at) || dtStatusFailed(m->NearestPlace(&at.x, &ref, nearest)) || !ref)
        return false;
    const dtCrowdAgentParams params = Params(a, a.isStopped, false);
    int index = m->crowd->addAgent(nearest, &params);
    if (index < 0 && Grow(*m)) index = m->crowd->addAgent(nearest, &params);
    if (index < 0) return false;
    a._crowdIndex = index;
    a._meshId = m->id;
    a._placedAt = FromDt(nearest);
    a.GetNode().SetPosition(a._placedAt);
    if (a._hasDestination) Request(a);
    return true;
}

// The crowd's update walks every slot it has, used or not: a crowd starts small and, when
// full, is made again twice the size, its agents placed in it afresh where they stand.
bool NavigationSystem::Impl::Grow(NavMesh& m) {
    const int capacity = m.crowd->getAgentCount();
    if (capacity >= kMaxAgents) return false;
    dtCrowd* bigger = dtAllocCrowd();
    if (!bigger || !bigger->init(std::min(capacity * 2, kMaxAgents), kMaxAgentRadius, m.mesh)) {
        dtFreeCrowd(bigger);
        return false;
    }
    std::vector<NavigationAgent*> moved;
    for (NavigationAgent* a : agents)
        if (a->_crowdIndex >= 0 && a->_meshId == m.id) {
            Detach(*a);
            moved.push_back(a);
        }
    dtFreeCrowd(m.crowd);
    m.crowd = bigger;
    m.waysLeft.assign(static_cast<size_t>(bigger->getAgentCount()), NavMesh::WayLeft{});
    for (NavigationAgent* a : moved) Place(*a);
    return true;
}

void NavigationSystem::Impl::Detach(NavigationAgent& a) {
    if (a._measure) Measure(a);  // while its record is there
    if (a._crowdIndex >= 0)
        if (NavMesh* m = Find(a._meshId)) m->crowd->removeAgent(a._crowdIndex);
    a._crowdIndex = -1;
    a._meshId = 0;
}

void NavigationSystem::Impl::Request(NavigationAgent& a) {
    NavMesh* m = Find(a._meshId);
    if (!m || a._crowdIndex < 0) return;
    dtPolyRef ref = 0;
    float nearest[3];
    if (!Finite(a._destination) ||
        dtStatusFailed(m->NearestPlace(&a._destination.x, &ref, nearest)) || !ref) {
        m->crowd->resetMoveTarget(a._crowdIndex);
        a._status = NavMeshPathStatus::Invalid;
        a._pending = false;
        a._remaining = std::numeric_limits<float>::infinity();
        a._measure = false;
        return;
    }
    const dtCrowdAgent* agent = m->crowd->getAgent(a._crowdIndex);
    // Following a target sets the same destination every frame: keep a valid path.
    if (!a._pending && agent->targetState == DT_CROWDAGENT_TARGET_VALID && agent->targetRef == ref &&
        glm::distance(FromDt(nearest), a._target) < 1e-3f)
        return;
    a._target = FromDt(nearest);
    m->crowd->requestMoveTarget(a._crowdIndex, ref, nearest);
    a._pending = true;
}

namespace {
// The length of the straight path from `from` to `to` along a corridor.
float WayLength(const NavMesh& m, const float* from, const float* to, const dtPolyRef* path, int count) {
    float points[kMaxStraightPath * 3];
    unsigned char flags[kMaxStraightPath];
    dtPolyRef refs[kMaxStraightPath];
    int n = 0;
    m.query->findStraightPath(from, to, path, count, points, flags, refs, &n, kMaxStraightPath, 0);
    float length = 0.0f;
    for (int i = 1; i < n; ++i) length += glm::distance(FromDt(&points[3 * (i - 1)]), FromDt(&points[3 * i]));
    if (n == 0) length = glm::distance(FromDt(from), FromDt(to));
    else if (n == kMaxStraightPath && !(flags[n - 1] & DT_STRAIGHTPATH_END))
        length += glm::distance(FromDt(&points[3 * (n - 1)]), FromDt(to));
    return length;
}
}  // namespace

void NavigationSystem::Impl::Measure(const NavigationAgent& a) const {
    a._measure = false;
    NavMesh* m = Find(a._meshId);
    if (!m || a._crowdIndex < 0) return;
    NavMesh::WayLeft& way = m->waysLeft[static_cast<size_t>(a._crowdIndex)];
    if (!way.measured) {
        way.length = WayLength(*m, way.from, way.to, way.path, way.count);
        way.measured = true;
    }
    a._remaining = way.length < kArrived ? 0.0f : way.length;
}

// The straight path starts at the start's nearest point on its first polygon's boundary and
// ends at the goal's on its last (or, cut short, at the goal): at least as long as the line
// between them, less rounding (kept well clear of that).
bool NavigationSystem::Impl::RemainingAtMost(const NavigationAgent& a, float distance) const {
    if (!a._measure) return a._remaining <= distance;
    NavMesh* m = Find(a._meshId);
    if (m && a._crowdIndex >= 0) {
        NavMesh::WayLeft& way = m->waysLeft[static_cast<size_t>(a._crowdIndex)];
        float start[3], end[3];
        if (way.least < 0.0f) {
            way.least = 0.0f;
            // Deep inside its polygon, an end is its own nearest boundary point.
            const auto boundary = [&](dtPolyRef ref, const float* point, float* closest) {
                if (!m->DeepInside(ref, point)) return dtStatusSucceed(m->query->closestPointOnPolyBoundary(ref, point, closest));
                std::copy(point, point + 3, closest);
                return true;
            };
            if (way.count > 0 && boundary(way.path[0], way.from, start) && boundary(way.path[way.count - 1], way.to, end)) {
                const float line =
                    std::min(glm::distance(FromDt(start), FromDt(end)), glm::distance(FromDt(start), FromDt(way.to)));
                way.least = std::max(line * (1.0f - 1e-4f) - 1e-6f, 0.0f);
            }
        }
        if (!way.measured && way.least > distance && way.least > kArrived) return false;
    }
    Measure(a);
    return a._remaining <= distance;
}

void NavigationSystem::Impl::UpdatePath(NavigationAgent& a) {
    if (!a._hasDestination) {
        a._remaining = 0.0f;
        a._measure = false;
        a._pending = false;
        a._status = NavMeshPathStatus::Complete;
        return;
    }
    NavMesh* m = Find(a._meshId);
    if (!m || a._crowdIndex < 0) return;
    const dtCrowdAgent* agent = m->crowd->getAgent(a._crowdIndex);
    if (agent->targetState == DT_CROWDAGENT_TARGET_FAILED || agent->targetState == DT_CROWDAGENT_TARGET_NONE) {
        if (a._status != NavMeshPathStatus::Invalid) return;  // reset by Request: stays Invalid
        a._pending = false;
        return;
    }
    if (agent->targetState != DT_CROWDAGENT_TARGET_VALID) {
        a._pending = true;
        return;
    }
    a._pending = false;
    const dtPathCorridor& corridor = agent->corridor;
    const int pathCount = std::min(corridor.getPathCount(), kMaxCorridorPolys);
    NavMesh::WayLeft& way = m->waysLeft[static_cast<size_t>(a._crowdIndex)];
    // The same start, target and corridor, bit for bit, measure the same.
    const bool same = way.known && std::memcmp(way.from, agent->npos, sizeof way.from) == 0 &&
                      std::memcmp(way.to, corridor.getTarget(), sizeof way.to) == 0 && way.count == pathCount &&
                      std::equal(way.path, way.path + pathCount, corridor.getPath());
    if (!same) {
        const bool fits = corridor.getPathCount() <= kMaxCorridorPolys;
        way.known = fits;
        std::copy(agent->npos, agent->npos + 3, way.from);
        std::copy(corridor.getTarget(), corridor.getTarget() + 3, way.to);
        way.count = pathCount;
        std::copy(corridor.getPath(), corridor.getPath() + pathCount, way.path);
        way.measured = !fits;
        way.least = -1.0f;
        if (!fits) way.length = WayLength(*m, agent->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount());
    }
    a._measure = !way.measured;
    if (way.measured) a._remaining = way.length < kArrived ? 0.0f : way.length;
    // The corridor ends short of the destination when it cannot be reached.
    const bool partial = agent->partial || glm::distance(FromDt(corridor.getTarget()), a._target) > kArrived;
    a._status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

void NavigationSystem::Add(NavigationAgent& agent) {
    if (agent._system == this) return;
    agent._system = this;
    _impl->agents.push_back(&agent);
    _impl->Place(agent);
}

void NavigationSystem::Remove(NavigationAgent& agent) {
    if (agent._system != this) return;
    _impl->Detach(agent);
    auto& agents = _impl->agents;
    agents.erase(std::remove(agents.begin(), agents.end(), &agent), agents.end());
    agent._system = nullptr;
}

void NavigationSystem::Animate(float dt) {
    NavMesh* m = _impl->Active();
    if (!m || dt <= 0.0f || _impl->agents.empty()) return;
    for (NavigationAgent* a : _impl->agents) {
        if (!_impl->Place(*a)) continue;
        // Moved from outside (a respawn): start again from there.
        const Vec3 at = a->GetNode().Position();
        if (glm::distance(at, a->_placedAt) > 1e-3f) a->Warp(at);
    }
    // Parameters once every agent is placed: the range depends on the crowd's size.
    int inCrowd = 0;
    for (const NavigationAgent* a : _impl->agents) inCrowd += a->_crowdIndex >= 0 && a->_meshId == m->id;
    for (NavigationAgent* a : _impl->agents) {
        if (a->_crowdIndex < 0 || a->_meshId != m->id) continue;
        const bool arrived = a->_hasDestination && !a->_pending && a->_status == NavMeshPathStatus::Complete &&
                             _impl->RemainingAtMost(*a, a->stoppingDistance);
        const dtCrowdAgentParams params = _impl->Params(*a, a->isStopped || arrived, inCrowd == 1);
        m->crowd->updateAgentParameters(a->_crowdIndex, &params);
    }
    m->crowd->update(dt, nullptr);
    for (NavigationAgent* a : _impl->agents) {
        if (a->_crowdIndex < 0 || a->_meshId != m->id) continue;
        const dtCrowdAgent* agent = m->crowd->getAgent(a->_crowdIndex);
        Node& node = a->GetNode();
        a->_placedAt = FromDt(agent->npos);
        node.SetPosition(a->_placedAt);
        const Vec3 flat(agent->vel[0], 0.0f, agent->vel[2]);
        if (a->updateRotation && glm::length(flat) > 0.1f) {
            const Quat current = node.Rotation();
            const Quat target = LookRotation(flat, WorldUp, current);
            const float angle = Angle(current * WorldForward, target * WorldForward);
            const float step = std::max(a->angularSpeed, 0.0f) * dt;
            node.SetRotation(Slerp(current, target, angle > step ? step / angle : 1.0f));
        }
        _impl->UpdatePath(*a);
    }
}

// [SECTION] Static access and registration

namespace Navigation {
bool SamplePosition(const World& world, Vec3 point, float maxDistance, Vec3* position) {
    NavigationSystem* navigation = NavigationSystem::In(world);
    if (!navigation) {
        if (position) *position = point;
        Log::WarningOnce("navigation.query.no-system",
                         "Navigation query without a NavigationSystem in the current world: nothing is found");
        return false;
    }
    return navigation->SamplePosition(point, maxDistance, position);
}

NavMeshPathStatus PlainFindPath(const NavigationSystem& navigation, Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
    corners.clear();
    const NavMesh* m = navigation.Internal().Active();
    if (!m || !Finite(from) || !Finite(to)) return NavMeshPathStatus::Invalid;
    return m->Path(from, to, corners, true);
}

bool PlainSamplePosition(const NavigationSystem& navigation, Vec3 point, float maxDistance, Vec3* position) {
    return navigation.Internal().Sample(point, maxDistance, position, true);
}
}  // namespace Navigation

void RegisterNavigationTypes() {
    TypeRegistry& registry = TypeRegistry::Global();
    registry.Enum<NavMeshPathStatus>("NavMeshPathStatus", {{"Complete", NavMeshPathStatus::Complete},
                                                           {"Partial", NavMeshPathStatus::Partial},
                                                           {"Invalid", NavMeshPathStatus::Invalid}});
    NavigationAgent::Register(registry);
    Assets::RegisterLoader<NavMeshData>([](const std::string& name, std::string& error) {
        return NavMeshData::FromFile(Assets::PathOf(name + ".json"), error);
    });
}

}  // namespace Engine
