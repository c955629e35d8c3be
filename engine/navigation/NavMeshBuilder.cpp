// The Recast bake: triangles → voxels → walkable regions → polygons → Detour tile data.
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "engine/navigation/NavigationInternal.h"

namespace Engine {

namespace {

// Turns triangle geometry into Detour tile bytes with Recast, and remembers recent results.
// BakeNavMesh runs the whole pipeline, and a stage that fails ends it with a message in `error`.
// BakeNavMeshCached puts a process-wide cache in front of it, matched on exact inputs and guarded
// by one mutex. BakeNavMeshTile picks either path and moves the result from Detour's allocator
// into a vector.
struct FreeRecast {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
// One deleter with an overload per Recast type, so each early return in the bake frees whatever
// stages were already built.
template <class T>
using RecastPtr = std::unique_ptr<T, FreeRecast>;

// One kept bake: its inputs exactly (floats compared bit for bit) and the tile data.
struct KeptBake {
    // Settings and geometry together are the lookup key, so a field that changes the bake must
    // also be compared in SameInputs, or a stale tile would be returned.
    NavMeshBakeSettings settings;
    NavMeshGeometry geometry;
    std::vector<unsigned char> data;
};

// The zero test comes first because an empty vector's data() may be null, which memcmp must not be
// given. Comparing bits makes 0.0 and -0.0 differ, which costs only an extra bake.
bool SameBits(const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

bool SameInputs(const KeptBake& k, const NavMeshBakeSettings& s, const NavMeshGeometry& g) {
    const NavMeshBakeSettings& t = k.settings;
    const NavMeshGeometry& h = k.geometry;
    // The floats are gathered into arrays so that only their values are compared, not any padding
    // in the settings struct.
    const float a[] = {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope};
    const float b[] = {t.cellSize, t.cellHeight, t.agentRadius, t.agentHeight, t.agentMaxClimb, t.agentMaxSlope};
    // The sizes are compared before the contents, so SameBits cannot read past the end of the
    // shorter vector.
    return SameBits(a, b, sizeof a) && s.walkableLayers == t.walkableLayers && s.obstacleLayers == t.obstacleLayers &&
           g.vertices.size() == h.vertices.size() && g.triangles.size() == h.triangles.size() &&
           g.walkable == h.walkable && SameBits(g.vertices.data(), h.vertices.data(), g.vertices.size() * sizeof(float)) &&
           SameBits(g.triangles.data(), h.triangles.data(), g.triangles.size() * sizeof(int));
}

// A game has a handful of arenas; the oldest bake goes when a new one would exceed this.
constexpr size_t kKeptBakes = 8;

// The mutex guards both the list and the counter.
struct BakeCache {
    std::mutex mutex;
    std::vector<KeptBake> kept;  // oldest first
    uint64_t bakesRun = 0;
};

BakeCache& Cache() {
    static BakeCache cache;
    return cache;
}

// The copy comes from dtAlloc so that a cache hit and a fresh bake hand out the same kind of
// memory, which the caller frees with dtFree.
bool CopyOut(const std::vector<unsigned char>& bytes, unsigned char** data, int* size, std::string& error) {
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    if (!copy) {
        error = "out of memory";
        return false;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    *data = copy;
    *size = static_cast<int>(bytes.size());
    return true;
}

}  // namespace

bool BakeNavMesh(const NavMeshBakeSettings& s, const NavMeshGeometry& g, unsigned char** data, int* size,
                 std::string& error) {
    const int nverts = static_cast<int>(g.vertices.size() / 3);
    const int ntris = static_cast<int>(g.TriangleCount());
    if (ntris == 0) {
        error = "no floor or obstacle colliders to bake";
        return false;
    }
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants these limits in whole voxels, rounded to the cautious side: height and radius
    // up, climb down. With cellHeight 0.25, a height of 1.8 gives 7.2, so 8, and a climb of 0.4
    // gives 1.6, so 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are counted in cells: at cellSize 0.25, 64 cells cover 4 square units.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's tile format holds at most six vertices per polygon, so a larger value would make
    // dtCreateNavMeshData fail.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
    // A grid beyond this many cells would take gigabytes: refuse it before Recast allocates.
    constexpr double kMaxCellsAcross = 4096.0;
    const double across = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
    const double deep = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
    // Written as a negated "fits" test so that NaN is refused too. For example, 500 units at
    // cellSize 0.1 make about 5000 cells, over the limit.
    if (!(across <= kMaxCellsAcross && deep <= kMaxCellsAcross)) {
        error = "the geometry spans more than " + std::to_string(static_cast<int>(kMaxCellsAcross)) +
                " cells across; raise cellSize or shrink the level";
        return false;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    std::vector<unsigned char> areas(ntris);
    // A triangle's unit normal has a y equal to the cosine of its slope. At a 45 degree limit
    // minUp is about 0.707, so a 60 degree ramp (0.5) fails, as does any face pointing down.
    // Failing triangles are still rasterized, as obstacles.
    const float minUp = std::cos(s.agentMaxSlope / 180.0f * 3.14159265f);
    for (int i = 0; i < ntris; ++i) {
        const float* a = &g.vertices[3 * g.triangles[3 * i]];
        const float* b = &g.vertices[3 * g.triangles[3 * i + 1]];
        const float* c = &g.vertices[3 * g.triangles[3 * i + 2]];
        const Vec3 n = Normalize(glm::cross(FromDt(b) - FromDt(a), FromDt(c) - FromDt(a)));
        areas[i] = g.walkable[i] && n.y > minUp ? RC_WALKABLE_AREA : RC_NULL_AREA;
    }

    rcContext ctx(false);
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb)) {
        error = "could not rasterize the geometry";
        return false;
    }
    // This filter goes first because it can make low obstacle tops within climbing reach walkable
    // again; the next two then remove ledges and spots without headroom from the result.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    // Erosion must precede the distance field and regions, so that they are built from floor
    // already pulled back from walls by the agent's radius.
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "could not build walkable regions";
        return false;
    }
    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        error = "could not trace region contours";
        return false;
    }
    RecastPtr<rcPolyMesh> polys(rcAllocPolyMesh());
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!polys || !detail || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys) ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        error = "could not build polygons";
        return false;
    }
    // Checked here because Detour would also refuse an empty mesh, but with a less helpful
    // message.
    if (polys->npolys == 0) {
        error = "nothing is walkable (is the floor on a walkable layer, its top facing up?)";
        return false;
    }
    // Recast leaves the flags at zero, and Detour's default query filter skips polygons that have
    // no flag set.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Unlike the voxel counts in cfg, Detour takes these three in world units.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, data, size)) {
        error = "could not create the Detour mesh data (too many vertices?)";
        return false;
    }
    return true;
}

bool BakeNavMeshCached(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry, unsigned char** data,
                       int* size, std::string& error) {
    BakeCache& cache = Cache();
    // Held through the bake itself, so a second thread asking for the same inputs waits and then
    // gets a copy instead of baking again.
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (const KeptBake& k : cache.kept)
        if (SameInputs(k, settings, geometry)) return CopyOut(k.data, data, size, error);
    // Counts attempts, including failed ones; failures are not kept, so asking again bakes again.
    ++cache.bakesRun;
    unsigned char* baked = nullptr;
    int bakedSize = 0;
    if (!BakeNavMesh(settings, geometry, &baked, &bakedSize, error)) return false;
    // A hit does not move an entry, so the one dropped is the earliest baked, not the least
    // recently used.
    if (cache.kept.size() >= kKeptBakes) cache.kept.erase(cache.kept.begin());
    // The cache keeps its own copy of the bytes, since the baked buffer goes to the caller, who
    // may free it.
    cache.kept.push_back({settings, geometry, std::vector<unsigned char>(baked, baked + bakedSize)});
    *data = baked;
    *size = bakedSize;
    return true;
}

bool BakeNavMeshTile(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry, bool useCache,
                     std::vector<unsigned char>& out, std::string& error) {
    unsigned char* data = nullptr;
    int size = 0;
    const bool ok = useCache ? BakeNavMeshCached(settings, geometry, &data, &size, error)
                             : BakeNavMesh(settings, geometry, &data, &size, error);
    // On failure `out` is left untouched and `data` is still null, which dtFree accepts.
    if (ok) out.assign(data, data + size);
    dtFree(data);
    return ok;
}

// Bakes made with `useCache` false are not counted. The call waits for a cached bake in progress,
// as that holds the same mutex.
uint64_t NavMeshBakesRun() {
    BakeCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.bakesRun;
}

}  // namespace Engine
