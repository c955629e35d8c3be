#pragma once
// Keeps the fighters in sight: a wall or crate (a mesh on one of `layers`) that stands
// between the camera and a fighter fades to `fadedAlpha` while it does, and comes back
// when it no longer does. Put it on the arena's camera, after the ArenaCamera. The work is
// done when a view is taken (PrepareView): the fade eases over the time since the last one,
// towards what is in the way then.
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace Engine {
class MeshRenderer;
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class SightFade : public Engine::Component, public Engine::ViewRig {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Layers whose meshes may fade (walls and crates).
    int layers = 1 << 8;
    /// Opacity of a mesh in the way.
    float fadedAlpha = 0.3f;
    /// Time constant of the fade, real seconds (it fades in a pause too).
    float fadeSeconds = 0.08f;

    /// Points of a fighter the camera must see: along its box's axis, low, middle, high.
    static void SightPoints(const Engine::SceneObject& fighter, std::vector<Engine::Vec3>& out);
    /// Whether the mesh (a box of its node) lies across the segment from `from` to `to`.
    static bool Blocks(const Engine::MeshRenderer& mesh, Engine::Vec3 from, Engine::Vec3 to);

    void PrepareView() override;

protected:
    void OnStart() override;

private:
    double _lastView = 0.0;  // unscaled time of the last view prepared
    uint64_t _lastFrame = ~uint64_t(0);
    Engine::Vec3 _lastEye{0.0f};
    // Each faded mesh's own opacity: a short list, its room made at start.
    std::vector<std::pair<Engine::MeshRenderer*, float>> _alpha;
    std::vector<Engine::Vec3> _points;
    std::vector<Engine::MeshRenderer*> _meshes;  // kept: looked up every frame
};

}  // namespace Skirmora::Core
