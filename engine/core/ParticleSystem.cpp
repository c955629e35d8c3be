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
// Emissions and updates kept unapplied before the particles are worked out anyway (a system
// read by nobody for long, or one whose particles outlive this many frames).
constexpr size_t kBurstRoom = 32;
constexpr size_t kStepRoom = 64;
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
    Reserve();
    if (playOnAwake) Play();
}

void ParticleSystem::Reserve() {
    if (_particles.capacity() >= kMaxParticles) return;
    _particles.reserve(kMaxParticles);
    _cohorts.reserve(kMaxParticles);
    _bursts.reserve(kBurstRoom);
    _steps.reserve(kStepRoom);
}

void ParticleSystem::OnDisable() {
    _emitting = false;
    Clear();
}

void ParticleSystem::Clear() {
    _particles.clear();
    _bursts.clear();
    _steps.clear();
    _cohorts.clear();
    _cohortHead = 0;
    _live = 0;
    _applied = _step;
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
    if (lightIntensity <= 0.0f || _live == 0 || lifetime <= 0.0f) return 0.0f;
    // The youngest particles are the newest cohort.
    const float youngest = std::min(lifetime, _cohorts.back().age);
    return Clamp01(1.0f - youngest / lifetime);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    WakeUpdate();
    Reserve();  // not yet enabled
    const int room = static_cast<int>(kMaxParticles) - _live;
    const int n = std::min(count, room);
    if (n <= 0) return;
    Burst b;
    b.step = _step;
    b.count = n;
    b.rng = _rng;
    b.origin = GetNode().Position();
    b.rotation = GetNode().Rotation();
    const float axisLength = glm::length(direction);
    b.axis = axisLength > 1e-6f ? direction / axisLength : Vec3(0.0f, 1.0f, 0.0f);
    // Two directions across the axis.
    const Vec3 helper = std::abs(b.axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    b.side = Normalize(glm::cross(helper, b.axis));
    b.other = glm::cross(b.axis, b.side);
    b.spread = spread;
    b.speed = speed;
    b.speedJitter = speedJitter;
    b.jitter = speedJitter > 0.0f;
    if (_bursts.size() == kBurstRoom) Materialize();
    _bursts.push_back(b);
    // The generator moves on now, as each particle's draws would move it.
    const int draws = n * (b.jitter ? 3 : 2);
    for (int i = 0; i < draws; ++i) _rng = _rng * 1664525u + 1013904223u;
    _live += n;
    if (_cohortHead < _cohorts.size() && _cohorts.back().step == _step) {
        _cohorts.back().count += n;  // left in the same frame: they age alike
    } else {
        if (_cohorts.size() == _cohorts.capacity() && _cohortHead > 0) {
            _cohorts.erase(_cohorts.begin(), _cohorts.begin() + static_cast<std::ptrdiff_t>(_cohortHead));
            _cohortHead = 0;
        }
        _cohorts.push_back(Cohort{0.0f, n, _step});
    }
}

void ParticleSystem::Materialize() const {
    const size_t pending = static_cast<size_t>(_step - _applied);
    auto move = [this](Particle& p, size_t from) {
        for (size_t i = from; i < _steps.size(); ++i) {
            const Step& st = _steps[i];
            p.age += st.dt;
            p.velocity.y -= st.fall;
            p.position += p.velocity * st.dt;
        }
    };
    if (pending > 0)
        for (Particle& p : _particles) move(p, 0);
    for (const Burst& b : _bursts) {
        // Visual only: an own generator, so effects never shift the game's random numbers.
        uint32_t rng = b.rng;
        auto next = [&rng] {
            rng = rng * 1664525u + 1013904223u;
            return static_cast<float>(rng >> 8) / 16777216.0f;
        };
        for (int i = 0; i < b.count; ++i) {
            const float a = next() * 6.2831853f;
            const float r = next() * b.spread;
            const Vec3 local = Normalize(b.axis + b.side * (r * std::cos(a)) + b.other * (r * std::sin(a)));
            const float s = b.speed * (1.0f - b.speedJitter * (b.jitter ? next() : 0.0f));
            _particles.push_back(Particle{b.origin, (b.rotation * local) * s, 0.0f});
            move(_particles.back(), static_cast<size_t>(b.step - _applied));
        }
    }
    _bursts.clear();
    _steps.clear();
    _applied = _step;
}

const std::vector<ParticleSystem::Particle>& ParticleSystem::Particles() const {
    Materialize();
    return _particles;
}

void ParticleSystem::OnUpdate() {
    // Nothing to move and nothing to emit: asleep until Play or Emit.
    if (_live == 0 && !_emitting) {
        SleepUpdate();
        return;
    }
    const float dt = Time::DeltaTime();
    if (_live > 0) {
        if (_steps.size() == kStepRoom) {
            // With every particle still to be made, the steps before the oldest are not needed.
            if (_particles.empty() && !_bursts.empty() && _bursts.front().step > _applied) {
                const size_t unused = std::min(_steps.size(), static_cast<size_t>(_bursts.front().step - _applied));
                _steps.erase(_steps.begin(), _steps.begin() + static_cast<std::ptrdiff_t>(unused));
                _applied += unused;
            }
            if (_steps.size() == kStepRoom) Materialize();
        }
        _steps.push_back(Step{dt, gravity * dt});
    }
    ++_step;
    if (_live == 0) _applied = _step;
    for (size_t i = _cohortHead; i < _cohorts.size(); ++i) _cohorts[i].age += dt;
    // Ages fall from the oldest to the newest: the dead are the oldest cohorts.
    while (_cohortHead < _cohorts.size() && _cohorts[_cohortHead].age >= lifetime) {
        int dead = _cohorts[_cohortHead].count;
        _live -= dead;
        ++_cohortHead;
        const size_t made = std::min(_particles.size(), static_cast<size_t>(dead));
        _particles.erase(_particles.begin(), _particles.begin() + static_cast<std::ptrdiff_t>(made));
        dead -= static_cast<int>(made);
        while (dead > 0 && !_bursts.empty() && _bursts.front().count <= dead) {
            dead -= _bursts.front().count;
            _bursts.erase(_bursts.begin());
        }
        if (dead > 0) {
            // Not on an emission's edge (never expected): make the particles and drop them.
            Materialize();
            _particles.erase(_particles.begin(), _particles.begin() + std::min<std::ptrdiff_t>(dead, static_cast<std::ptrdiff_t>(_particles.size())));
        }
    }
    if (_live == 0) Clear();
    if (!_emitting) return;
    _elapsed += dt;
    _emitDebt += rate * dt;
    const int count = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(count);
    Emit(count);
    if (!loop && _elapsed >= duration) _emitting = false;
}

}  // namespace Engine
