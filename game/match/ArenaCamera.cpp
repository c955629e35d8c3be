#include "game/match/ArenaCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/gameplay/Character.h"
#include "game/match/LevelManager.h"
#include "kit/core/GameManager.h"

namespace Skirmora::Core {

using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

namespace {

// The camera's axes and the tangents of its half angles for one screen.
struct View {
    Vec3 right, up, forward;
    float tanV = 1.0f, tanH = 1.0f;
};

View ViewOf(const Engine::Camera& camera, Vec2 size) {
    View v{camera.ViewRight(), camera.ViewUp(), camera.ViewForward()};
    v.tanV = std::tan(glm::radians(camera.fov) * 0.5f);
    v.tanH = v.tanV * size.x / size.y;
    return v;
}

// A screen part (left, bottom, right, top in 0..1) in normalised device coordinates.
Vec4 Ndc(Vec4 area) { return area * 2.0f - Vec4(1.0f); }

// The points' extent in device coordinates seen from `eye`, the depths of the points at
// each edge, and their mean depth.
struct Extent {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, depth = 0.0f;
    float depthMinX = 0.0f, depthMaxX = 0.0f, depthMinY = 0.0f, depthMaxY = 0.0f;
};

Extent Project(const View& v, Vec3 eye, std::span<const Vec3> points) {
    Extent e;
    for (const Vec3& p : points) {
        const Vec3 r = p - eye;
        const float z = std::max(glm::dot(r, v.forward), 0.01f);
        const float x = glm::dot(r, v.right) / (z * v.tanH), y = glm::dot(r, v.up) / (z * v.tanV);
        if (x < e.minX) e.minX = x, e.depthMinX = z;
        if (x > e.maxX) e.maxX = x, e.depthMaxX = z;
        if (y < e.minY) e.minY = y, e.depthMinY = z;
        if (y > e.maxY) e.maxY = y, e.depthMaxY = z;
        e.depth += z / static_cast<float>(points.size());
    }
    return e;
}

// The eye from which the points' projection spans the device rectangle `ndc` (left,
// bottom, right, top) in its tighter direction, centred in both. The projection is not
// linear in distance and offsets: a few rounds of refinement settle it.
bool Fit(const View& v, std::span<const Vec3> points, Vec4 ndc, Vec3& eye) {
    if (points.empty() || !(ndc.z > ndc.x) || !(ndc.w > ndc.y)) return false;
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
    float distance = radius / std::min(v.tanV, v.tanH) + radius;
    float offsetX = 0.0f, offsetY = 0.0f;
    for (int round = 0; round < 40; ++round) {
        const Extent e = Project(v, centre + v.right * offsetX + v.up * offsetY - v.forward * distance, points);
        const float scale = std::max((e.maxX - e.minX) / (ndc.z - ndc.x), (e.maxY - e.minY) / (ndc.w - ndc.y));
        distance = std::max(distance + e.depth * (scale - 1.0f) * 0.8f, radius * 0.5f);
        offsetX += ((e.minX + e.maxX) - (ndc.x + ndc.z)) * 0.5f * e.depth * v.tanH * 0.8f;
        offsetY += ((e.minY + e.maxY) - (ndc.y + ndc.w)) * 0.5f * e.depth * v.tanV * 0.8f;
    }
    if (!std::isfinite(distance) || !std::isfinite(offsetX) || !std::isfinite(offsetY)) return false;
    eye = centre + v.right * offsetX + v.up * offsetY - v.forward * distance;
    return true;
}

// How far (in world units, times the half angle's tangent) the view must slide along one
// axis so that the arena's span [lo, hi] (its edge points at depths zLo, zHi) covers the
// screen part [a, b], or is centred on it when it is the smaller. An edge moves on the screen
// by the slide over its own depth: sliding by the edge's depth lands it on the part's edge.
float Slide(float lo, float hi, float zLo, float zHi, float a, float b) {
    if (hi - lo < b - a) return (lo + hi - a - b) * 0.25f * (zLo + zHi);
    if (lo > a) return (lo - a) * zLo;
    if (hi < b) return (hi - b) * zHi;
    return 0.0f;
}

// Slides the eye in its own plane (depths stay) until the arena covers the screen part.
// Whatever lay inside both the arena and the part before stays inside the part.
void KeepArenaOver(const View& v, std::span<const Vec3> arena, Vec4 ndc, Vec3& eye) {
    for (int round = 0; round < 8; ++round) {
        const Extent e = Project(v, eye, arena);
        const float dx = Slide(e.minX, e.maxX, e.depthMinX, e.depthMaxX, ndc.x, ndc.z);
        const float dy = Slide(e.minY, e.maxY, e.depthMinY, e.depthMaxY, ndc.y, ndc.w);
        eye += v.right * (dx * v.tanH) + v.up * (dy * v.tanV);
    }
}

// (Arrays and spans, not vectors: the camera works out its eye every frame without allocating.)
std::array<Vec3, 8> BoxCorners(Vec3 lo, Vec3 hi) {
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    return corners;
}

bool Portrait(Vec2 size) { return size.y > size.x; }

}  // namespace

void ArenaCamera::Register(Engine::TypeRegistry& registry) {
    registry.Component<ArenaCamera>("ArenaCamera")
        .Field("boundsMin", &ArenaCamera::boundsMin)
        .Field("boundsMax", &ArenaCamera::boundsMax)
        .Field("landscapeArea", &ArenaCamera::landscapeArea)
        .Field("portraitArea", &ArenaCamera::portraitArea)
        .Field("followFight", &ArenaCamera::followFight)
        .Field("landscapeFightArea", &ArenaCamera::landscapeFightArea)
        .Field("portraitFightArea", &ArenaCamera::portraitFightArea)
        .Field("margin", &ArenaCamera::margin)
        .Field("leadSeconds", &ArenaCamera::leadSeconds)
        .Field("minFightFrameLandscape", &ArenaCamera::minFightFrameLandscape)
        .Field("minFightFramePortrait", &ArenaCamera::minFightFramePortrait)
        .Field("easeSeconds", &ArenaCamera::easeSeconds)
        .Field("pushInSeconds", &ArenaCamera::pushInSeconds)
        .Field("landscapeFov", &ArenaCamera::landscapeFov)
        .Field("portraitFov", &ArenaCamera::portraitFov)
        .Field("landscapeTilt", &ArenaCamera::landscapeTilt)
        .Field("portraitTilt", &ArenaCamera::portraitTilt);
}

void ArenaCamera::OnCreate() { _camera = GetComponent<Engine::Camera>(); }

Vec4 ArenaCamera::AreaFor(Vec2 size) const { return Portrait(size) ? portraitArea : landscapeArea; }

bool ArenaCamera::FighterBox(const Engine::SceneObject& fighter, Vec3& min, Vec3& max) {
    return FighterBox(fighter, fighter.GetComponent<Engine::Collider>(), min, max);
}

const Engine::Collider* ArenaCamera::ColliderOf(const Engine::SceneObject& fighter) const {
    const uint64_t id = fighter.Id(), version = fighter.ComponentsVersion();
    // A destroyed component leaves its object's list (a new version) before it is freed.
    for (const KeptCollider& k : _kept)
        if (k.object == id && k.version == version && (!k.collider || !k.collider->IsDestroyed())) return k.collider;
    // Two fighters: a third pushes out the one kept longer.
    _kept[1] = _kept[0];
    _kept[0] = {id, version, fighter.GetComponent<Engine::Collider>()};
    return _kept[0].collider;
}

bool ArenaCamera::FighterBox(const Engine::SceneObject& fighter, const Engine::Collider* collider, Vec3& min,
                             Vec3& max) {
    if (!collider || collider->shape != Engine::ColliderShape::Capsule) return false;
    const Vec3 scale = fighter.GetNode().LossyScale();
    const float r = collider->radius * std::max(std::abs(scale.x), std::abs(scale.z));
    const float halfHeight = std::max(collider->height * 0.5f * std::abs(scale.y), r);
    const Vec3 centre = collider->WorldCenter();
    min = centre - Vec3(r, halfHeight, r);
    max = centre + Vec3(r, halfHeight, r);
    return std::isfinite(min.x + min.y + min.z + max.x + max.y + max.z);
}

void ArenaCamera::ApplyView(Vec2 size) {
    if (!_camera) return;
    const float fov = Portrait(size) ? portraitFov : landscapeFov;
    if (fov > 0.0f && fov < 170.0f) _camera->fov = fov;
    const float tilt = Portrait(size) ? portraitTilt : landscapeTilt;
    _camera->viewTilt = std::isfinite(tilt) ? std::clamp(tilt, -45.0f, 45.0f) : 0.0f;
}

bool ArenaCamera::WholeArenaEye(Vec2 size, Vec3& eye) const {
    if (!_camera || !(size.x > 0.0f) || !(size.y > 0.0f)) return false;
    const View v = ViewOf(*_camera, size);
    return Fit(v, BoxCorners(boundsMin, boundsMax), Ndc(AreaFor(size)), eye);
}

bool ArenaCamera::FramingNow(Framing& out) const {
    const LevelManager* match = LevelManager::In(GetWorld());
    if (!match || !match->Player() || !match->Enemy()) return false;
    int i = 0;
    for (GamePlay::Character* fighter : {match->Player(), match->Enemy()}) {
        if (!FighterBox(fighter->Object(), ColliderOf(fighter->Object()), out.lo[i], out.hi[i])) return false;
        // Where the fighter is heading: the easing trails a moving target by its time
        // constant, and the player's side is led a little further.
        Vec3 ahead = fighter->CurrentVelocity() * (easeSeconds + (fighter == match->Player() ? leadSeconds : 0.0f));
        ahead.y = 0.0f;
        out.ahead[i] = std::isfinite(ahead.x + ahead.z) ? ahead : Vec3(0.0f);
        ++i;
    }
    return true;
}

bool ArenaCamera::FitFraming(Vec2 size, const Framing& framing, Vec3& eye) const {
    if (!_camera || !(size.x > 0.0f) || !(size.y > 0.0f)) return false;
    // Two fighters' boxes now and ahead, and the smallest frame: 40 corners at most.
    std::array<Vec3, 40> corners;
    size_t count = 0;
    const auto add = [&](const std::array<Vec3, 8>& box) {
        for (const Vec3& c : box) corners[count++] = c;
    };
    Vec3 lo[2], hi[2];
    for (int i = 0; i < 2; ++i) {
        lo[i] = framing.lo[i] - Vec3(margin);
        hi[i] = framing.hi[i] + Vec3(margin);
        add(BoxCorners(lo[i], hi[i]));
    }
    // The view spans at least the smallest frame across the floor, and no more than the
    // fighters need when they stand wider apart: leading moves it within that span, never
    // further out, so fighters across the arena are as big as they can be.
    const Vec2 frame = Portrait(size) ? minFightFramePortrait : minFightFrameLandscape;
    Vec3 unionLo = glm::min(lo[0], lo[1]), unionHi = glm::max(hi[0], hi[1]);
    const Vec2 span(std::max(unionHi.x - unionLo.x, frame.x), std::max(unionHi.z - unionLo.z, frame.y));
    for (int i = 0; i < 2; ++i) {
        Vec3 ahead = framing.ahead[i];
        ahead.x = std::clamp(ahead.x, std::min(0.0f, unionHi.x - span.x - lo[i].x), std::max(0.0f, unionLo.x + span.x - hi[i].x));
        ahead.z = std::clamp(ahead.z, std::min(0.0f, unionHi.z - span.y - lo[i].z), std::max(0.0f, unionLo.z + span.y - hi[i].z));
        // Nobody walks through the walls: the lead stops at the arena's edge.
        ahead.x = std::clamp(ahead.x, std::min(0.0f, boundsMin.x - lo[i].x), std::max(0.0f, boundsMax.x - hi[i].x));
        ahead.z = std::clamp(ahead.z, std::min(0.0f, boundsMin.z - lo[i].z), std::max(0.0f, boundsMax.z - hi[i].z));
        if (!(glm::length(ahead) > 1e-3f)) continue;
        add(BoxCorners(lo[i] + ahead, hi[i] + ahead));
        unionLo = glm::min(unionLo, lo[i] + ahead);
        unionHi = glm::max(unionHi, hi[i] + ahead);
    }
    const Vec3 mid = (unionLo + unionHi) * 0.5f;
    add(BoxCorners({mid.x - frame.x * 0.5f, 0.0f, mid.z - frame.y * 0.5f}, {mid.x + frame.x * 0.5f, 0.0f, mid.z + frame.y * 0.5f}));

    const Vec4 area = Ndc(Portrait(size) ? portraitFightArea : landscapeFightArea);
    const View v = ViewOf(*_camera, size);
    if (!Fit(v, std::span<const Vec3>(corners.data(), count), area, eye)) return false;
    KeepArenaOver(v, BoxCorners(boundsMin, boundsMax), area, eye);
    return std::isfinite(eye.x + eye.y + eye.z);
}

bool ArenaCamera::FightEye(Vec2 size, Vec3& eye) const {
    Framing now;
    return FramingNow(now) && FitFraming(size, now, eye);
}

bool ArenaCamera::WantsFight() const {
    const Lanthorn::Core::GameManager* game = GetWorld().Service<Lanthorn::Core::GameManager>();
    const LevelManager* match = LevelManager::In(GetWorld());
    return followFight && game && game->IsGameOn() && match && match->IntroSecondsLeft() <= pushInSeconds;
}

void ArenaCamera::Snap() {
    const Vec2 size = Engine::Canvas::ScreenSize();
    ApplyView(size);
    _framed = FramingNow(_framing);
    _following = _framed && WantsFight();
    _fightWeight = _following ? 1.0f : 0.0f;
    _placed = true;
    _placedFor = size;
    Place();
}

void ArenaCamera::OnLateUpdate() {
    const Vec2 size = Engine::Canvas::ScreenSize();
    // A new screen shape (a turned phone, a resized window) is framed at once.
    if (!_placed || size != _placedFor) {
        Snap();
        return;
    }
    ApplyView(size);
    const float dt = Engine::Time::DeltaTime();
    const float k = easeSeconds > 0.0f ? 1.0f - std::exp(-dt / easeSeconds) : 1.0f;
    Framing now;
    const bool framed = FramingNow(now);
    if (framed && !_framed) {
        _framing = now;  // fighters that just came are framed where they stand
    } else if (framed) {
        for (int i = 0; i < 2; ++i) {
            _framing.lo[i] += (now.lo[i] - _framing.lo[i]) * k;
            _framing.hi[i] += (now.hi[i] - _framing.hi[i]) * k;
            _framing.ahead[i] += (now.ahead[i] - _framing.ahead[i]) * k;
        }
    }
    _framed = _framed || framed;  // fighters gone keep their last framing while the view eases out
    _following = framed && WantsFight();
    const float wanted = _following ? 1.0f : 0.0f;
    _fightWeight += (wanted - _fightWeight) * k;
    if (std::abs(wanted - _fightWeight) < 1e-4f) _fightWeight = wanted;
    _stale = true;
}

void ArenaCamera::PrepareView() {
    if (!_stale) return;
    Place();
}

void ArenaCamera::Place() {
    _stale = false;
    const Vec2 size = Engine::Canvas::ScreenSize();
    Vec3 eye;
    if (_fightWeight < 1.0f && !WholeArenaEye(size, eye)) return;
    if (_framed && _fightWeight > 0.0f) {
        Vec3 fight;
        if (FitFraming(size, _framing, fight)) eye = _fightWeight < 1.0f ? eye + (fight - eye) * _fightWeight : fight;
        else if (_fightWeight >= 1.0f) return;
    }
    // Easing never lets a fighter slip off the screen: it catches up as far as needed
    // towards the view of the fight as it stands.
    Vec3 target;
    if (_following && !FightersOnScreen(size, eye) && FightEye(size, target)) {
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 10; ++i) {
            const float mid = (lo + hi) * 0.5f;
            (FightersOnScreen(size, eye + (target - eye) * mid) ? hi : lo) = mid;
        }
        eye += (target - eye) * hi;
    }
    GetNode().SetPosition(eye);
}

bool ArenaCamera::FightersOnScreen(Vec2 size, Vec3 eye) const {
    const LevelManager* match = LevelManager::In(GetWorld());
    if (!_camera || !match) return true;
    const View v = ViewOf(*_camera, size);
    for (GamePlay::Character* fighter : {match->Player(), match->Enemy()}) {
        Vec3 lo, hi;
        if (!fighter || !FighterBox(fighter->Object(), ColliderOf(fighter->Object()), lo, hi)) continue;
        const Extent e = Project(v, eye, BoxCorners(lo, hi));
        // A hair inside the edges: the catch-up stops where this first holds.
        constexpr float kEdge = 0.995f;
        if (e.minX < -kEdge || e.maxX > kEdge || e.minY < -kEdge || e.maxY > kEdge) return false;
    }
    return true;
}

}  // namespace Skirmora::Core
