// Scene-facing render components: registration and their small behaviours.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Disc.h"
#include "engine/render/Effect.h"
#include "engine/render/FloatingNumber.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Trail.h"

namespace Engine {

// [SECTION] Camera

void Camera::Register(TypeRegistry& registry) {
    registry.Component<Camera>("Camera")
        .Field("fov", &Camera::fov)
        .Field("nearPlane", &Camera::nearPlane)
        .Field("farPlane", &Camera::farPlane)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("viewTilt", &Camera::viewTilt);
}

void Camera::PrepareView() {
    // The flag turns a nested call into a no-op: a rig that asks for this camera's view from
    // inside its own PrepareView gets the camera as the rigs before it left it, instead of
    // recursing without end.
    if (_preparing) return;  // a rig reading the view while it is being prepared
    _preparing = true;
    // ViewRig is not a Component, so the cast picks out those components that also inherit from
    // it. A rig that is disabled or on an inactive object is passed over and leaves the view
    // alone.
    for (const auto& component : Object().Components())
        if (auto* rig = dynamic_cast<ViewRig*>(component.get()); rig && component->IsActiveAndEnabled())
            rig->PrepareView();
    _preparing = false;
}

// The tilt is multiplied on the right, so it turns about the node's own right axis and not the
// world's. With an unrotated node and viewTilt 30, forward goes from (0, 0, 1) to about (0, -0.5,
// 0.87), which is downward.
Quat Camera::ViewRotation() const {
    const Quat node = GetNode().Rotation();
    // An infinite or NaN tilt counts as none, since it would otherwise spread through the
    // quaternion into the whole view matrix.
    if (!std::isfinite(viewTilt) || viewTilt == 0.0f) return node;
    return node * glm::angleAxis(glm::radians(viewTilt), WorldRight);
}

Camera* Camera::Main(const World& world) {
    Camera* first = nullptr;
    // Returning true marks the tagged camera as the result. The first enabled camera met on the
    // way is kept in `first`, so a single pass settles both the choice and its fallback.
    Camera* tagged = world.VisitComponents<Camera>([&first](Camera& c) {
        if (!c.Enabled()) return false;
        if (!first) first = &c;
        return c.Object().CompareTag("MainCamera");
    });
    return tagged ? tagged : first;
}

glm::mat4 Camera::ViewMatrix() const {
    // Our world is left-handed (+x right, +y up, +z forward) and GL's is right-handed:
    // lookAt puts our +x on screen-left, so mirror x back. The mirror flips triangle
    // winding on screen; the renderer culls with clockwise front faces to match.
    const Vec3 eye = GetNode().Position();
    // The mirror stands on the left, so it acts after lookAt, in view space. For a camera at the
    // origin looking along +z, lookAt takes the world point (1, 0, 5) to x = -1 and the scale
    // brings it back to +1, on screen-right.
    return glm::scale(glm::mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(eye, eye + ViewForward(), ViewUp());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // A viewport without width would give an aspect of 0, which the projection divides by; 1
    // stands in for it.
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

// Reads the camera as it stands, without running the rigs, so PrepareView must come first. True
// only means the point is in front: one off to the side still returns true, with `out` outside
// 0..size.
bool Camera::WorldToScreen(Vec3 world, Vec2 size, Vec2& out) const {
    const glm::vec4 clip = ProjectionMatrix(size.x / std::max(1.0f, size.y)) * ViewMatrix() * glm::vec4(world, 1.0f);
    // clip.w is the distance along the view direction. At or behind the camera plane the division
    // would blow up or mirror the point, so `out` is left untouched.
    if (clip.w <= 1e-5f) return false;
    const Vec2 ndc = Vec2(clip) / clip.w;
    // Maps -1..1 to 0..size with y upward: on a 1280 × 720 viewport, ndc (0.5, -1) becomes (960,
    // 0).
    out = (ndc * 0.5f + 0.5f) * size;
    return true;
}

// [SECTION] Meshes, light, discs

void MeshRenderer::Register(TypeRegistry& registry) {
    registry.Enum<SurfacePattern>("SurfacePattern", {{"None", SurfacePattern::None},
                                                     {"Tiles", SurfacePattern::Tiles},
                                                     {"Boards", SurfacePattern::Boards},
                                                     {"Blocks", SurfacePattern::Blocks}});
    registry.Component<MeshRenderer>("MeshRenderer")
        .Field("mesh", &MeshRenderer::mesh)
        .Field("color", &MeshRenderer::color)
        .Field("topColor", &MeshRenderer::topColor)
        .Field("pattern", &MeshRenderer::pattern)
        .Field("patternScale", &MeshRenderer::patternScale)
        .Field("patternStrength", &MeshRenderer::patternStrength)
        .Field("rimColor", &MeshRenderer::rimColor)
        .Field("outlineColor", &MeshRenderer::outlineColor)
        .Field("outlineWidth", &MeshRenderer::outlineWidth)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("ground", &MeshRenderer::ground)
        .Field("model", &MeshRenderer::model)
        .Field("animator", &MeshRenderer::animator)
        .Field("attachTo", &MeshRenderer::attachTo)
        .Field("bone", &MeshRenderer::bone);
}

void DirectionalLight::Register(TypeRegistry& registry) {
    registry.Component<DirectionalLight>("DirectionalLight")
        .Field("color", &DirectionalLight::color)
        .Field("ambient", &DirectionalLight::ambient)
        .Field("groundAmbient", &DirectionalLight::groundAmbient)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength)
        .Field("shadowMapSize", &DirectionalLight::shadowMapSize);
}

void Disc::Register(TypeRegistry& registry) {
    registry.Component<Disc>("Disc")
        .Field("radius", &Disc::radius)
        .Field("thickness", &Disc::thickness)
        .Field("startAngle", &Disc::startAngle)
        .Field("endAngle", &Disc::endAngle)
        .Field("color", &Disc::color)
        .Field("outerColor", &Disc::outerColor);
}

// [SECTION] Trails, camera shake, one-off effects

void Trail::Register(TypeRegistry& registry) {
    registry.Component<Trail>("Trail")
        .Field("seconds", &Trail::seconds)
        .Field("width", &Trail::width)
        .Field("color", &Trail::color);
}

void Trail::OnEnable() {
    // A trail enabled again somewhere else must not draw a line from where it last was.
    _points.clear();
    _points.reserve(kMaxPoints);  // once per trail: it never grows in flight
}

void Trail::OnLateUpdate() {
    const float dt = Time::DeltaTime();
    // Points are appended in time order, so the oldest is at the front and the removal below can
    // stop at the first one still young enough.
    for (auto& p : _points) p.age += dt;
    while (!_points.empty() && _points.front().age > seconds) _points.erase(_points.begin());
    const Vec3 here = GetNode().Position();
    // Distance is measured from the last stored point, not the last frame, so slow creeping still
    // adds one once it sums up. A resting node adds none until its points have expired, then gets
    // a single fresh one.
    if (_points.empty() || glm::length(here - _points.back().position) > 1e-4f) {
        // Making room before the push keeps the count within kMaxPoints, and so within the
        // reserved storage.
        if (_points.size() >= kMaxPoints) _points.erase(_points.begin());
        _points.push_back({here, 0.0f});
    }
}

void CameraShake::Register(TypeRegistry& registry) {
    registry.Component<CameraShake>("CameraShake")
        .Field("pixels", &CameraShake::pixels)
        .Field("seconds", &CameraShake::seconds)
        .Field("frequency", &CameraShake::frequency);
}

void CameraShake::Shake(float strength) {
    // Written as negated comparisons so that NaN is refused too. A positive `seconds` is also
    // needed for the division below.
    if (!(strength > 0.0f) || !(seconds > 0.0f)) return;
    // `seconds` may have been shortened during a shake; without the clamp the remaining share
    // could exceed 1.
    _left = std::min(_left, seconds);
    // The running kick is weighed by what is left of it. Strength 1 with 0.05 of 0.15 seconds to
    // go counts as 0.33, so a new kick of 0.5 takes over and one of 0.2 is ignored.
    if (IsShaking() && _strength * _left / seconds > strength) return;
    _strength = std::min(strength, 4.0f);
    _left = seconds;
    // OnUpdate puts itself to sleep when still, so a new kick has to wake it.
    WakeUpdate();
}

void CameraShake::Kick(const World& world, float strength) {
    Camera* camera = Camera::Main(world);
    if (auto* shake = camera ? camera->GetComponent<CameraShake>() : nullptr) shake->Shake(strength);
}

void CameraShake::OnUpdate() {
    if (_left <= 0.0f) {
        // The update that ran `_left` down to zero also zeroed the offset, so the picture rests
        // while this sleeps.
        SleepUpdate();  // until the next shake
        return;
    }
    // The unscaled clock: a shake runs out even while the game is slowed or paused.
    const float dt = Time::UnscaledDeltaTime();
    _left = std::max(0.0f, _left - dt);
    _phase += dt * std::max(frequency, 1.0f);
    // One turn per whole phase: at frequency 40 a frame of 0.05 seconds adds 2, so two targets are
    // drawn. Starting from the old target keeps the motion continuous.
    while (_phase >= 1.0f) {
        _phase -= 1.0f;
        _from = _to;
        // Visual only: an own generator (xorshift), never the game's.
        auto next = [this] {
            // Xorshift never leaves zero, so the seed must not be zero.
            _rng ^= _rng << 13;
            _rng ^= _rng >> 17;
            _rng ^= _rng << 5;
            // The top 24 bits fit a float exactly; dividing by 2^24 gives 0 up to but not
            // including 1, then stretched to -1..1.
            return static_cast<float>(_rng >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        _to = Vec2(next(), next());
    }
    const float fade = seconds > 0.0f ? _left / seconds : 0.0f;
    // Halfway through a kick of strength 1 with 5 pixels, a blended direction of 0.8 gives 2
    // pixels. The bound holds for each axis, not for the length.
    _offset = (_from + (_to - _from) * _phase) * (pixels * _strength * fade);
    if (_left <= 0.0f) _offset = Vec2(0.0f);
}

void CameraShake::OnDisable() {
    // No update follows to fade the offset, so it would otherwise stay frozen at its last value.
    _left = 0.0f;
    _offset = Vec2(0.0f);
}

void Effect::Register(TypeRegistry& registry) { registry.Component<Effect>("Effect").Field("lifetime", &Effect::lifetime); }

Effect* Effect::Spawn(World& world, const Template& source, Vec3 position, Vec3 forward) {
    SceneObject* object = world.Take(source);
    if (!object) return nullptr;
    auto* effect = object->GetComponent<Effect>();
    if (!effect) {
        // Keyed by template name, so an effect spawned over and over does not flood the log.
        Log::WarningOnce("effect:" + source.Name(), "template " + source.Name() + " has no Effect: nothing to show");
        world.Destroy(*object);
        return nullptr;
    }
    Node& node = object->GetNode();
    // A forward too short to normalize leaves the copy's rotation as it is.
    if (glm::length(forward) > 1e-5f)
        node.SetPositionAndRotation(position, LookRotation(Normalize(forward), WorldUp, node.Rotation()));
    else
        node.SetPosition(position);
    return effect;
}

void Effect::OnCreate() {
    // Once per copy (a pooled copy starts again with the same systems).
    Object().GetComponentsInChildren(_systems);
}

void Effect::OnStart() {
    for (ParticleSystem* ps : _systems)
        if (!ps->IsEmitting()) ps->Play();
}

// Without this a reused copy would still carry its spent time and be released at its first update.
void Effect::OnReuse() { _elapsed = 0.0f; }

void Effect::OnUpdate() {
    _elapsed += Time::DeltaTime();
    if (_elapsed >= lifetime) GetWorld().Release(Object());
}

// [SECTION] Floating numbers

void FloatingNumber::Register(TypeRegistry& registry) {
    registry.Component<FloatingNumber>("FloatingNumber")
        .Field("value", &FloatingNumber::value)
        .Field("color", &FloatingNumber::color)
        .Field("riseSpeed", &FloatingNumber::riseSpeed)
        .Field("lifetime", &FloatingNumber::lifetime)
        .Field("fontSize", &FloatingNumber::fontSize);
}

FloatingNumber* FloatingNumber::Spawn(World& world, const Template& source, Vec3 position, int value) {
    SceneObject* object = world.Take(source);
    if (!object) return nullptr;
    auto* number = object->GetComponent<FloatingNumber>();
    if (!number) {
        Log::Warning("template " + source.Name() + " has no FloatingNumber: nothing to show");
        world.Destroy(*object);
        return nullptr;
    }
    object->GetNode().SetPosition(position);
    number->value = value;
    return number;
}

float FloatingNumber::Alpha() const {
    const float age = Age();
    // Opaque for the first half, then a linear fade that starts without a jump: age 0.75 gives
    // half of color.a, and 1 or more gives 0.
    return age < 0.5f ? color.a : color.a * Clamp01((1.0f - age) * 2.0f);
}

void FloatingNumber::OnUpdate() {
    const float dt = Time::DeltaTime();
    _elapsed += dt;
    GetNode().SetPosition(GetNode().Position() + Vec3(0.0f, riseSpeed * dt, 0.0f));
    if (_elapsed >= lifetime) GetWorld().Release(Object());
}

void FloatingNumber::OnReuse() { _elapsed = 0.0f; }

// [SECTION] Development views

namespace {
bool g_overlay = false;
std::vector<DebugDraw::Segment> g_segments;
}  // namespace

void DebugDraw::Line(Vec3 from, Vec3 to, Color color) {
    // Segments pile up until Clear() or until the overlay is switched off; with it off, nothing is
    // stored.
    if (g_overlay) g_segments.push_back({from, to, color});
}

void DebugDraw::Sphere(Vec3 c, float r, Color color) {
    if (!g_overlay) return;
    constexpr int kSteps = 24;
    // Three circles, one per axis plane, of 24 chords each: 72 segments a sphere.
    for (int i = 0; i < kSteps; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSteps, a1 = 6.2831853f * static_cast<float>(i + 1) / kSteps;
        const float c0 = std::cos(a0) * r, s0 = std::sin(a0) * r, c1 = std::cos(a1) * r, s1 = std::sin(a1) * r;
        g_segments.push_back({c + Vec3(c0, s0, 0), c + Vec3(c1, s1, 0), color});
        g_segments.push_back({c + Vec3(c0, 0, s0), c + Vec3(c1, 0, s1), color});
        g_segments.push_back({c + Vec3(0, c0, s0), c + Vec3(0, c1, s1), color});
    }
}

void DebugDraw::SetOverlay(bool on) {
    g_overlay = on;
    // Old lines must not reappear when the overlay is switched on again.
    if (!on) g_segments.clear();
}
bool DebugDraw::IsOverlayOn() { return g_overlay; }
const std::vector<DebugDraw::Segment>& DebugDraw::Segments() { return g_segments; }
void DebugDraw::Clear() { g_segments.clear(); }

void RegisterRenderTypes() {
    static bool done = false;
    // Later calls do nothing, so each type is registered once however many callers ask.
    if (done) return;
    done = true;
    TypeRegistry& r = TypeRegistry::Global();
    RegisterModelLoader();
    Camera::Register(r);
    MeshRenderer::Register(r);
    DirectionalLight::Register(r);
    Disc::Register(r);
    FloatingNumber::Register(r);
    Trail::Register(r);
    CameraShake::Register(r);
    Effect::Register(r);
}

}  // namespace Engine
