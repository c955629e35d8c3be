#pragma once
// Navigation meshes and the agents that walk them (Recast bakes, Detour answers, one
// DetourCrowd per mesh moves the agents). Add it to the World before scenes load:
//
//   Engine::NavigationSystem navigation;
//   world.AddSystem(&navigation);
//
// Several meshes may be registered; queries search all of them, agents walk the one
// registered last. Agents move after the late-frame hooks (the Animate stage), by game
// time: nothing moves while the time scale is 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavigationAgent.h"

namespace Engine {

class NavigationAgent;

/// A registered mesh; 0 is none.
using NavMeshHandle = int;

class NavigationSystem final : public WorldSystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    /// Bakes `data` from the static colliders under `source` (see NavMeshGeometry) and
    /// registers the mesh. 0 with an error line logged when nothing walkable was found.
    NavMeshHandle AddData(const NavMeshData& data, const SceneObject& source);
    /// Bakes and registers explicit geometry; `name` appears in error lines.
    NavMeshHandle AddGeometry(const NavMeshBakeSettings& settings, const NavMeshGeometry& geometry,
                              const std::string& name);
    /// Unregisters a mesh; its agents move to the mesh registered before it, if any.
    void RemoveData(NavMeshHandle handle);
    bool HasData() const;
    /// Polygons of a registered mesh (0 when unknown).
    int PolygonCount(NavMeshHandle handle) const;

    /// The nearest point of any mesh, over all areas, within `maxDistance` (straight line)
    /// of `point`. False when there is none; `*position` is then `point` itself.
    bool SamplePosition(Vec3 point, float maxDistance, Vec3* position) const;
    /// A path over the active mesh from the mesh point nearest `from` to the one nearest `to`:
    /// its corners in `corners` (both ends included). Partial when `to` cannot be reached
    /// (the path ends as near as it gets); Invalid, with no corners, when either end is off
    /// the mesh. Allocates nothing once `corners` has grown to the path's size. With
    /// `maxCorners`, only the path's first corners, as in the whole path, for less work.
    NavMeshPathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, size_t maxCorners = AllCorners) const;
    static constexpr size_t AllCorners = static_cast<size_t>(-1);

    /// The system of `world`, or nullptr.
    static NavigationSystem* In(const World& world);

    void Animate(float dt) override;

    struct Impl;
    Impl& Internal() const { return *_impl; }

private:
    friend class NavigationAgent;
    void Add(NavigationAgent& agent);
    void Remove(NavigationAgent& agent);

    std::unique_ptr<Impl> _impl;
};

namespace Navigation {
/// NavigationSystem::SamplePosition on `world`'s system (false without one).
bool SamplePosition(const World& world, Vec3 point, float maxDistance, Vec3* position);
/// FindPath as Detour alone answers it, without the shortcuts (kept answers, small search
/// boxes): what tests hold the shortcuts to, bit for bit.
NavMeshPathStatus PlainFindPath(const NavigationSystem& navigation, Vec3 from, Vec3 to, std::vector<Vec3>& corners);
/// SamplePosition likewise, as Detour alone answers it.
bool PlainSamplePosition(const NavigationSystem& navigation, Vec3 point, float maxDistance, Vec3* position);
}  // namespace Navigation

/// Registers NavigationAgent, its enumerations and the navigation data asset loader.
void RegisterNavigationTypes();

}  // namespace Engine
