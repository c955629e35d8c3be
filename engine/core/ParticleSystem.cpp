#include "engine/core/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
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
        .Field("color", &ParticleSystem::color);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    _emitting = false;
    _particles.clear();
}

void ParticleSystem::Play() {
    _emitting = true;
    _elapsed = 0.0f;
    _emitDebt = 0.0f;
    Emit(burst);
}

void ParticleSystem::Stop() { _emitting = false; }

void ParticleSystem::Emit(int count) {
    const Vec3 origin = GetNode().Position();
    _particles.reserve(kMaxParticles);
    for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
        // Visual only: an own generator, so effects never shift the game's random numbers.
        _rng = _rng * 1664525u + 1013904223u;
        const float a = static_cast<float>(_rng >> 8) / 16777216.0f * 6.2831853f;
        _rng = _rng * 1664525u + 1013904223u;
        const float r = static_cast<float>(_rng >> 8) / 16777216.0f;
        const Vec2 d{r * std::cos(a), r * std::sin(a)};
        const Vec3 dir = Normalize(Vec3{d.x, 1.0f, d.y});
        _particles.push_back(Particle{origin, dir * speed, 0.0f});
    }
}

void ParticleSystem::OnUpdate() {
    const float dt = Time::DeltaTime();
    for (auto& p : _particles) {
        p.age += dt;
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
