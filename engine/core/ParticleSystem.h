#pragma once
// A particle effect: play, stop, is-playing. The renderer draws live particles as
// billboards; the simulation here is what play relies on.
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

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
    };

    void Play();
    /// Stops emitting; live particles fade out.
    void Stop();
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return _emitting || !_particles.empty(); }
    bool IsEmitting() const { return _emitting; }
    const std::vector<Particle>& Particles() const { return _particles; }

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Emit(int count);
    std::vector<Particle> _particles;
    bool _emitting = false;
    float _elapsed = 0.0f;
    float _emitDebt = 0.0f;
    uint32_t _rng = 12345u;
};

}  // namespace Engine
