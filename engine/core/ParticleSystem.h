#pragma once
// A particle effect: play, stop, is-playing. The renderer draws live particles as
// billboards; the simulation here is what play relies on. Playing or stopping a system does
// the same to the particle systems of its node's children. Particles leave in a cone round
// `direction` (in the node's frame), may fall, grow or shrink, and a system with
// lightIntensity lights what is near while its particles live (a muzzle flash).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class ParticleSystem : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Seconds one burst emits for; a looping effect emits until stopped.
    float duration = 0.5f;
    bool loop = false;
    bool playOnAwake = false;
    /// Particles per second while emitting.
    float rate = 30.0f;
    /// Particles emitted at once when play starts.
    int burst = 10;
    float lifetime = 0.6f;
    float speed = 2.0f;
    float size = 0.15f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// The cone's axis in the node's frame, and its width: the sideways part of a direction
    /// is at most `spread` times its part along the axis (1 is 45 degrees).
    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 1.0f;
    /// 0..1: particles leave at between (1 - speedJitter) and 1 times `speed`.
    float speedJitter = 0.0f;
    /// Metres per second per second, downwards.
    float gravity = 0.0f;
    /// Size at the end of a particle's life, times `size`.
    float endSize = 1.0f;
    /// Drawn adding light (flashes, sparks) rather than covering.
    bool additive = false;
    /// Light cast by the live particles, at the node, fading with their age; 0 for none.
    float lightIntensity = 0.0f;
    /// Metres the light reaches.
    float lightRange = 3.0f;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
    };

    void Play();
    /// Stops emitting; live particles fade out.
    void Stop();
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return _emitting || _live > 0; }
    bool IsEmitting() const { return _emitting; }
    /// The live particles, oldest first. Their motion is worked out when they are read (a
    /// headless run reads none), step by step as the frames gave it: the same bits.
    const std::vector<Particle>& Particles() const;
    /// 0..1: the light the system gives now (1 when a burst has just left).
    float LightLevel() const;

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Emit(int count);
    // Particles leaving together: they age alike and die together.
    struct Cohort {
        float age;
        int count;
        uint64_t step;  // updates before they left
    };
    // One emission not yet made into particles: what its directions are made from.
    struct Burst {
        uint64_t step;
        int count;
        uint32_t rng;
        bool jitter;
        Vec3 origin;
        Quat rotation;
        Vec3 axis, side, other;
        float spread, speed, speedJitter;
    };
    // An update's time step and the fall it gave.
    struct Step {
        float dt;
        float fall;
    };
    void Materialize() const;
    void Reserve();
    void Clear();

    mutable std::vector<Particle> _particles;  // moved up to _applied updates
    mutable std::vector<Burst> _bursts;        // newer than every particle
    mutable std::vector<Step> _steps;          // updates from _applied on
    mutable uint64_t _applied = 0;
    std::vector<Cohort> _cohorts;  // from _cohortHead, oldest first
    size_t _cohortHead = 0;
    uint64_t _step = 0;  // updates so far
    int _live = 0;
    bool _emitting = false;
    float _elapsed = 0.0f;
    float _emitDebt = 0.0f;
    uint32_t _rng = 12345u;
};

}  // namespace Engine
