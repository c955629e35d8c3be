#pragma once
// Inside engine/navigation only: the Detour objects behind NavigationSystem.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSystem.h"

namespace Engine {

/// Polygon flag of walkable polygons; queries include every flag ("all areas").
inline constexpr unsigned short kWalkFlag = 1;
/// The crowd's agents (it starts with room for the first few and grows when full) and the
/// longest corridor it keeps for one (dtCrowd's own limit).
inline constexpr int kFirstAgents = 4;
inline constexpr int kMaxAgents = 32;
inline constexpr int kMaxCorridorPolys = 256;
/// How far from a point a mesh point is looked for when placing agents and destinations.
inline constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
/// The most corners a path query returns, and the most polygons its search keeps.
inline constexpr int kMaxStraightPath = 64;
inline constexpr int kMaxPathPolys = 256;

/// Runs the Recast bake: Detour tile data in `*data` (dtFree it) or false with `error`.
bool BakeNavMesh(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry, unsigned char** data,
                 int* size, std::string& error);
/// BakeNavMesh through a process-wide cache keyed by the settings and the exact geometry:
/// an arena reloaded for the next round or match gets a copy of its first bake (the same
/// bytes a fresh bake gives) without baking again. Failed bakes are not kept.
bool BakeNavMeshCached(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry, unsigned char** data,
                       int* size, std::string& error);

struct NavMesh {
    NavMesh() = default;
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    NavMeshHandle id = 0;
    std::string name;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int polygonCount = 0;
    /// Each crowd agent's way left: what it is measured from, and its length once measured
    /// (when asked for). An agent standing on an unchanged corridor is not measured again.
    struct WayLeft {
        bool known = false;
        bool measured = false;
        /// Less than the length, by the line between its ends (worked out when first
        /// needed; negative until then).
        float least = -1.0f;
        float from[3];
        float to[3];
        int count = 0;
        dtPolyRef path[kMaxCorridorPolys];
        float length = 0.0f;
    };
    std::vector<WayLeft> waysLeft;

    /// findNearestPoly over kPlaceExtents, with the same answer, mostly from a far smaller box.
    /// The last few answers are kept by their exact point: a fighter standing, or a place
    /// asked again the next frame (a chased fighter, a path's ends), is not looked up again.
    dtStatus NearestPlace(const float* point, dtPolyRef* ref, float* nearest) const;

    /// findNearestPoly(point, extents) with the same answer, bit for bit, for less work: of the
    /// polygons Detour's search box touches, only those that may be nearest are measured.
    dtStatus Nearest(const float* point, const float* extents, dtPolyRef* ref, float* nearest,
                     bool* overPolygon = nullptr) const;

    /// A path between the mesh points nearest `from` and `to` (NavigationSystem::FindPath).
    /// `plain` asks Detour alone, with none of the shortcuts: the answer the others must equal.
    /// At most `limit` corners (1..kMaxStraightPath), the first ones of the whole path.
    NavMeshPathStatus Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners, bool plain,
                           int limit = kMaxStraightPath) const;
    /// The last few paths, by the exact ends asked (bits): two fighters standing, or a
    /// pickup asked for again from the same place, are not searched again.
    NavMeshPathStatus KeptPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, int limit) const;

    /// findNearestPoly's answer for a search box that reaches `halfHeight` above and below
    /// `point`, where it is sure without a search: the one polygon the point stands on, found
    /// by walking over from polygons found before. False when it is not sure (near an edge,
    /// off the mesh, too high, over polygons that overlap), and the search must be made.
    bool StandingOn(const float* point, float halfHeight, dtPolyRef* ref, float* nearest) const;
    /// Whether `point` lies inside polygon `ref`'s plan, well clear of its edges.
    bool DeepInside(dtPolyRef ref, const float* point) const;
    /// Makes StandingOn's per-polygon records (when the mesh is registered).
    void PrepareLookups() const;

private:
    dtStatus LookUpPlace(const float* point, dtPolyRef* ref, float* nearest) const;
    /// Whether polygon `index` overlaps no other one seen from above (worked out once).
    bool AloneInPlan(int index) const;
    mutable std::vector<signed char> _aloneInPlan;
    mutable std::vector<float> _planBounds;  // per polygon: min x, min z, max x, max z
    /// Per polygon: the sign of its plan's winding (0 when it has no area), and the height of
    /// its surface where it is flat (every vertex and detail vertex at that one height, its
    /// detail triangulated); NaN where it is not.
    mutable std::vector<float> _winding;
    /// Per polygon edge, from each vertex to the next: its start's x and z, its run in x and
    /// z, and kDeep squared times its length squared; a polygon's first at _edgeStart.
    mutable std::vector<float> _edges;
    mutable std::vector<size_t> _edgeStart;
    mutable std::vector<float> _flatHeight;
    mutable dtPolyRef _lastStoodOn = 0;
    mutable float _lastStoodAt[3]{};
    struct Place {
        uint32_t point[3];
        dtStatus status;
        dtPolyRef ref;
        float nearest[3];
    };
    mutable Place _places[4]{};
    mutable int _placeCount = 0, _placeNext = 0;
    struct KeptPathEntry {
        uint32_t from[3];
        uint32_t to[3];
        NavMeshPathStatus status;
        int count;
        /// The most corners asked for: the path may go on beyond `count` when it is reached.
        int limit;
        Vec3 corners[kMaxStraightPath];
    };
    mutable KeptPathEntry _paths[2]{};
    mutable int _pathCount = 0, _pathNext = 0;
};

struct NavigationSystem::Impl {
    NavMesh* Active() const { return meshes.empty() ? nullptr : meshes.back().get(); }
    NavMesh* Find(NavMeshHandle id) const;
    /// Puts the agent into the active mesh's crowd at its object's position, if it is not.
    bool Place(NavigationAgent& agent);
    void Detach(NavigationAgent& agent);
    /// Makes the mesh's full crowd again with more room, its agents in it; false at the most.
    bool Grow(NavMesh& mesh);
    /// The crowd parameters of `agent`; `alone` when it is the only agent in its crowd.
    dtCrowdAgentParams Params(const NavigationAgent& agent, bool stopped, bool alone) const;
    void Request(NavigationAgent& agent);
    void UpdatePath(NavigationAgent& agent);
    /// Measures the agent's way left from its record (NavigationAgent::RemainingDistance).
    void Measure(const NavigationAgent& agent) const;
    /// Whether the way left is at most `distance`: mostly told, without measuring, from the
    /// straight line between its ends.
    bool RemainingAtMost(const NavigationAgent& agent, float distance) const;
    /// NavigationSystem::SamplePosition; `plain` asks Detour alone, without the shortcuts.
    bool Sample(Vec3 point, float maxDistance, Vec3* position, bool plain) const;

    std::vector<std::unique_ptr<NavMesh>> meshes;
    std::vector<NavigationAgent*> agents;  // registration order
    NavMeshHandle nextId = 1;
};

inline Vec3 FromDt(const float* v) { return Vec3(v[0], v[1], v[2]); }

}  // namespace Engine
