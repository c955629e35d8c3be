#include "engine/core/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

namespace {
constexpr size_t kMaxParticles = 256;
}

void ParticleSystem::Register(TypeRegistry& registry) {
    registry.Component<ParticleSystem>("ParticleSystem")
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("rate", &ParticleSystem::rate)
        .Field("burst", &ParticleSystem::burst)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("speed", &ParticleSystem::speed)
        .Field("size", &ParticleSystem::size)
        .Field("color", &ParticleSystem::color)
        .Field("direction", &ParticleSystem::direction)
        .Field("spread", &ParticleSystem::spread)
        .Field("speedJitter", &ParticleSystem::speedJitter)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("additive", &ParticleSystem::additive)
        .Field("lightIntensity", &ParticleSystem::lightIntensity)
        .Field("lightRange", &ParticleSystem::lightRange);
}

void ParticleSystem::OnEnable() {
    // Room for as many as a system may hold (bursts called from outside add to what the rate
    // keeps alive), so that emitting allocates nothing; done once, a pooled effect keeps it.
    if (_particles.capacity() < kMaxParticles) _particles.reserve(kMaxParticles);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    _emitting = false;
    _particles.clear();
}

namespace {
// The particle systems on the children of `node` (not deeper: each plays its own children).
template <class F>
void ForChildSystems(Node& node, F&& f) {
    for (Node* child : node.Children())
        if (auto* ps = child->Object().GetComponent<ParticleSystem>()) f(*ps);
}
}  // namespace

void ParticleSystem::Play() {
    _emitting = true;
    WakeUpdate();
    _elapsed = 0.0f;
    _emitDebt = 0.0f;
    Emit(burst);
    ForChildSystems(GetNode(), [](ParticleSystem& ps) {
        if (ps.IsActiveAndEnabled()) ps.Play();
    });
}

void ParticleSystem::Stop() {
    _emitting = false;
    ForChildSystems(GetNode(), [](ParticleSystem& ps) { ps.Stop(); });
}

float ParticleSystem::LightLevel() const {
    if (lightIntensity <= 0.0f || _particles.empty() || lifetime <= 0.0f) return 0.0f;
    float youngest = lifetime;
    for (const auto& p : _particles) youngest = std::min(youngest, p.age);
    return Clamp01(1.0f - youngest / lifetime);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    WakeUpdate();
    const Vec3 origin = GetNode().Position();
    const Quat rotation = GetNode().Rotation();
    const float axisLength = glm::length(direction);
    const Vec3 axis = axisLength > 1e-6f ? direction / axisLength : Vec3(0.0f, 1.0f, 0.0f);
    // Two directions across the axis.
    const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    const Vec3 side = Normalize(glm::cross(helper, axis)), other = glm::cross(axis, side);
    if (_particles.capacity() < kMaxParticles) _particles.reserve(kMaxParticles);  // not yet enabled
    auto next = [this] {
        // Visual only: an own generator, so effects never shift the game's random numbers.
        _rng = _rng * 1664525u + 1013904223u;
        return static_cast<float>(_rng >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
        const float a = next() * 6.2831853f;
        const float r = next() * spread;
        const Vec3 local = Normalize(axis + side * (r * std::cos(a)) + other * (r * std::sin(a)));
        const float s = speed * (1.0f - speedJitter * (speedJitter > 0.0f ? next() : 0.0f));
        _particles.push_back(Particle{origin, (rotation * local) * s, 0.0f});
    }
}

void ParticleSystem::OnUpdate() {
    // Nothing to move and nothing to emit: asleep until Play or Emit.
    if (_particles.empty() && !_emitting) {
        SleepUpdate();
        return;
    }
    const float dt = Time::DeltaTime();
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [this](const Particle& p) { return p.age >= lifetime; }),
                     _particles.end());
    if (!_emitting) return;
    _elapsed += dt;
    _emitDebt += rate * dt;
    const int count = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(count);
    Emit(count);
    if (!loop && _elapsed >= duration) _emitting = false;
}

}  // namespace Engine
