// Scene-facing render components: registration and their small behaviours.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Disc.h"
#include "engine/render/FloatingNumber.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace Engine {

// [SECTION] Camera

void Camera::Register(TypeRegistry& registry) {
    registry.Component<Camera>("Camera")
        .Field("fov", &Camera::fov)
        .Field("nearPlane", &Camera::nearPlane)
        .Field("farPlane", &Camera::farPlane)
        .Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::Main() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : world->FindComponents<Camera>()) {
        if (!c->Enabled()) continue;
        if (c->Object().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

glm::mat4 Camera::ViewMatrix() const {
    // Our world is left-handed (+x right, +y up, +z forward) and GL's is right-handed:
    // lookAt puts our +x on screen-left, so mirror x back. The mirror flips triangle
    // winding on screen; the renderer culls with clockwise front faces to match.
    const Vec3 eye = GetNode().Position();
    return glm::scale(glm::mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) *
           glm::lookAt(eye, eye + GetNode().Forward(), GetNode().Up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

bool Camera::WorldToScreen(Vec3 world, Vec2 size, Vec2& out) const {
    const glm::vec4 clip = ProjectionMatrix(size.x / std::max(1.0f, size.y)) * ViewMatrix() * glm::vec4(world, 1.0f);
    if (clip.w <= 1e-5f) return false;
    const Vec2 ndc = Vec2(clip) / clip.w;
    out = (ndc * 0.5f + 0.5f) * size;
    return true;
}

// [SECTION] Meshes, light, discs

void MeshRenderer::Register(TypeRegistry& registry) {
    registry.Component<MeshRenderer>("MeshRenderer")
        .Field("mesh", &MeshRenderer::mesh)
        .Field("color", &MeshRenderer::color)
        .Field("model", &MeshRenderer::model)
        .Field("animator", &MeshRenderer::animator)
        .Field("attachTo", &MeshRenderer::attachTo)
        .Field("bone", &MeshRenderer::bone);
}

void DirectionalLight::Register(TypeRegistry& registry) {
    registry.Component<DirectionalLight>("DirectionalLight")
        .Field("color", &DirectionalLight::color)
        .Field("ambient", &DirectionalLight::ambient)
        .Field("intensity", &DirectionalLight::intensity);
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

// [SECTION] Floating numbers

void FloatingNumber::Register(TypeRegistry& registry) {
    registry.Component<FloatingNumber>("FloatingNumber")
        .Field("value", &FloatingNumber::value)
        .Field("color", &FloatingNumber::color)
        .Field("riseSpeed", &FloatingNumber::riseSpeed)
        .Field("lifetime", &FloatingNumber::lifetime)
        .Field("fontSize", &FloatingNumber::fontSize);
}

FloatingNumber* FloatingNumber::Spawn(const Template& source, Vec3 position, int value) {
    World* world = World::CurrentOrNull();
    SceneObject* object = world ? world->Instantiate(source) : nullptr;
    if (!object) return nullptr;
    auto* number = object->GetComponent<FloatingNumber>();
    if (!number) {
        Log::Warning("template " + source.Name() + " has no FloatingNumber: nothing to show");
        world->Destroy(*object);
        return nullptr;
    }
    object->GetNode().SetPosition(position);
    number->value = value;
    return number;
}

float FloatingNumber::Alpha() const {
    const float age = Age();
    return age < 0.5f ? color.a : color.a * Clamp01((1.0f - age) * 2.0f);
}

void FloatingNumber::OnUpdate() {
    const float dt = Time::DeltaTime();
    _elapsed += dt;
    GetNode().SetPosition(GetNode().Position() + Vec3(0.0f, riseSpeed * dt, 0.0f));
    if (_elapsed >= lifetime) GetWorld().Destroy(Object());
}

// [SECTION] Development views

namespace {
bool g_overlay = false;
std::vector<DebugDraw::Segment> g_segments;
}  // namespace

void DebugDraw::Line(Vec3 from, Vec3 to, Color color) {
    if (g_overlay) g_segments.push_back({from, to, color});
}

void DebugDraw::Sphere(Vec3 c, float r, Color color) {
    if (!g_overlay) return;
    constexpr int kSteps = 24;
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
    if (!on) g_segments.clear();
}
bool DebugDraw::IsOverlayOn() { return g_overlay; }
const std::vector<DebugDraw::Segment>& DebugDraw::Segments() { return g_segments; }
void DebugDraw::Clear() { g_segments.clear(); }

void RegisterRenderTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& r = TypeRegistry::Global();
    RegisterModelLoader();
    Camera::Register(r);
    MeshRenderer::Register(r);
    DirectionalLight::Register(r);
    Disc::Register(r);
    FloatingNumber::Register(r);
}

}  // namespace Engine
