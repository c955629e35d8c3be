/*
 * Fades box meshes that hide a fighter from the camera. For each new view, PrepareView gathers
 * points on both fighters, tests the meshes on the chosen layers against the segments from the eye
 * to those points, and eases their opacity. Meshes that are partly faded stay in a list between
 * views, which is how they find their way back to opaque.
 */
#include "game/match/SightFade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/Character.h"
#include "game/match/ArenaCamera.h"
#include "game/match/LevelManager.h"

namespace Skirmora::Core {

using Engine::Vec3;

void SightFade::Register(Engine::TypeRegistry& registry) {
    registry.Component<SightFade>("SightFade")
        .Field("layers", &SightFade::layers)
        .Field("fadedAlpha", &SightFade::fadedAlpha)
        .Field("fadeSeconds", &SightFade::fadeSeconds);
}

void SightFade::SightPoints(const Engine::SceneObject& fighter, std::vector<Vec3>& out) {
    Vec3 lo, hi;
    if (!ArenaCamera::FighterBox(fighter, lo, hi)) return;
    const Vec3 mid = (lo + hi) * 0.5f;
    // A box from y = 0 to y = 2 gives points at 0.4, 1.0 and 1.7.
    for (float t : {0.2f, 0.5f, 0.85f}) out.push_back({mid.x, lo.y + (hi.y - lo.y) * t, mid.z});
}

bool SightFade::Blocks(const Engine::MeshRenderer& mesh, Vec3 from, Vec3 to) {
    if (mesh.mesh != "box") return false;
    // In the node's own space the mesh is an axis-aligned unit box, however the node is turned or
    // scaled.
    const glm::mat4 toLocal = glm::inverse(mesh.GetNode().LocalToWorld());
    const Vec3 a = Vec3(toLocal * glm::vec4(from, 1.0f)), b = Vec3(toLocal * glm::vec4(to, 1.0f));
    // Slabs of the unit box centred on the node.
    float enter = 0.0f, leave = 1.0f;
    const Vec3 d = b - a;
    for (int axis = 0; axis < 3; ++axis) {
        // The segment runs parallel to this pair of faces: it misses the box if it starts outside
        // them, and otherwise this axis sets no limit. Dividing by d would be meaningless here.
        if (std::abs(d[axis]) < 1e-7f) {
            if (a[axis] < -0.5f || a[axis] > 0.5f) return false;
            continue;
        }
        // From a = -2 to b = 2 the slab is entered at 1.5 / 4 = 0.375 and left at 2.5 / 4 = 0.625.
        float t0 = (-0.5f - a[axis]) / d[axis], t1 = (0.5f - a[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return std::isfinite(enter) && std::isfinite(leave);
}

void SightFade::OnStart() {
    _lastView = Engine::Time::UnscaledTime();
    // The first view taken in a fight (a coin's flight asks for one) finds its lists ready.
    GetWorld().FindComponents(_meshes);
    _meshes.reserve(2 * _meshes.size() + 64);
    _alpha.reserve(_meshes.capacity());
    _points.reserve(8);
}

void SightFade::PrepareView() {
    // A frame drawn again (a screenshot) finds it done.
    const Vec3 eye = GetNode().Position();
    if (Engine::Time::FrameCount() == _lastFrame && eye == _lastEye) return;
    _lastFrame = Engine::Time::FrameCount();
    _lastEye = eye;
    const double now = Engine::Time::UnscaledTime();
    const float dt = static_cast<float>(std::max(0.0, now - _lastView));
    _lastView = now;
    _points.clear();
    if (const LevelManager* match = LevelManager::In(GetWorld()))
        for (GamePlay::Character* fighter : {match->Player(), match->Enemy()})
            if (fighter) SightPoints(fighter->Object(), _points);
    // Makes the fade independent of frame rate: a step of 0.08 s at the default covers about 63%
    // of the way, taking 1.0 to about 0.56 when the target is 0.3.
    const float k = fadeSeconds > 0.0f ? 1.0f - std::exp(-dt / fadeSeconds) : 1.0f;
    GetWorld().FindComponents(_meshes);
    for (Engine::MeshRenderer* mesh : _meshes) {
        const int layer = mesh->Object().Layer();
        // The range test comes first because it keeps the shift within a signed int's positive
        // bits.
        if (layer < 0 || layer > 30 || !(layers & (1 << layer))) continue;
        bool inTheWay = false;
        for (const Vec3& p : _points) inTheWay = inTheWay || Blocks(*mesh, eye, p);
        auto it = std::find_if(_alpha.begin(), _alpha.end(), [mesh](const auto& e) { return e.first == mesh; });
        if (it == _alpha.end()) {
            if (!inTheWay) continue;
            _alpha.emplace_back(mesh, mesh->color.a);
            it = _alpha.end() - 1;
        }
        float& alpha = it->second;
        alpha += ((inTheWay ? fadedAlpha : 1.0f) - alpha) * k;
        // Easing only approaches 1, so the last bit is snapped to let the entry be dropped.
        if (!inTheWay && alpha > 0.995f) alpha = 1.0f;
        mesh->color.a = alpha;
        // The last entry takes the freed slot, so the list keeps no order.
        if (alpha >= 1.0f) {
            *it = _alpha.back();
            _alpha.pop_back();
        }
    }
}

}  // namespace Skirmora::Core
