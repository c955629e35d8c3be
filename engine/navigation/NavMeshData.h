#pragma once
// How an arena's navigation mesh is baked: an asset (`navigation/<Name>.json`) of bake
// settings, and the triangles the bake reads. The mesh itself is baked when the data is
// registered with the NavigationSystem (a 24 × 24 arena takes a few milliseconds).
//
//   {"cellSize": 0.2, "cellHeight": 0.1, "agentRadius": 0.4, "agentHeight": 2.0,
//    "agentMaxClimb": 0.4, "agentMaxSlope": 45, "walkableLayers": [0], "obstacleLayers": [8]}
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace Engine {

class SceneObject;

struct NavMeshBakeSettings {
    /// Voxel size across and up, world units. [Limits: > 0]
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    /// The walking character: its radius keeps the mesh that far from obstacles.
    float agentRadius = 0.4f;
    float agentHeight = 2.0f;
    /// Highest step it walks up, world units.
    float agentMaxClimb = 0.4f;
    /// Steepest walkable slope, degrees.
    float agentMaxSlope = 45.0f;
    /// Layers of the static colliders that are floor (their upward faces are walkable).
    uint32_t walkableLayers = 1u << 0;
    /// Layers of the static colliders that block: nothing on them is walkable.
    uint32_t obstacleLayers = 1u << 8;
};

/// Triangles for a bake, in world space, each with whether it may be walked on.
struct NavMeshGeometry {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices per triangle
    std::vector<bool> walkable;   // per triangle

    /// A box given by its local-to-world matrix and its local centre and size; faces
    /// point outwards. Only upward faces of a walkable box can be walked on.
    void AddBox(const glm::mat4& localToWorld, Vec3 center, Vec3 size, bool walkableTop);
    size_t TriangleCount() const { return triangles.size() / 3; }
    /// The static, non-trigger colliders under `root` (itself included) on the settings'
    /// walkable and obstacle layers; spheres and capsules count as their boxes.
    static NavMeshGeometry FromColliders(const SceneObject& root, const NavMeshBakeSettings& settings);
};

/// The Detour tile data baked from `geometry` into `out`: fresh, or through the process's
/// bake cache that NavigationSystem uses. False with `error` when nothing can be baked.
bool BakeNavMeshTile(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry, bool useCache,
                     std::vector<unsigned char>& out, std::string& error);
/// Bakes the cache has run so far (its misses).
uint64_t NavMeshBakesRun();

/// The navigation data asset that an arena's Map registers.
class NavMeshData : public Asset {
public:
    NavMeshBakeSettings settings;

    /// nullptr with "file:line: reason" in `error` for a missing or broken file.
    static std::unique_ptr<NavMeshData> FromFile(const std::string& path, std::string& error);
    static std::unique_ptr<NavMeshData> FromText(const std::string& text, const std::string& fileName,
                                                 std::string& error);
};

}  // namespace Engine
