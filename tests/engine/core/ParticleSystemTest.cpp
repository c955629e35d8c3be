/*
 * Drives the engine's particle system and a simple model of it with one random script, and demands
 * equal bits. The model holds its own particles and emission state but reads its settings from the
 * real system, so a changed setting reaches both at once. In each frame the script changes
 * settings or the pose, plays or stops both, then advances them by the same time step. Flags and
 * light level are compared every frame; the particles only now and then, because reading them too
 * often would hide mistakes in catching up.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// The system as it was: every particle moved in every frame. The lazy one must give the same
// particles, bit for bit, whenever they are read.
struct EagerParticles {
    std::vector<ParticleSystem::Particle> particles;
    bool emitting = false;
    float elapsed = 0.0f, emitDebt = 0.0f;
    // Has to match the real system's starting value, and the draws below its order of draws, or
    // the particles differ from the first one on.
    uint32_t rng = 12345u;

    void Emit(const ParticleSystem& ps, Vec3 origin, Quat rotation, int count) {
        if (count <= 0) return;
        // A direction of almost no length falls back to straight up. The helper must not be nearly
        // parallel to the axis, or the cross product vanishes: for an axis of +y it is +x, which
        // gives side = +z and other = +x.
        const float axisLength = glm::length(ps.direction);
        const Vec3 axis = axisLength > 1e-6f ? ps.direction / axisLength : Vec3(0.0f, 1.0f, 0.0f);
        const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
        const Vec3 side = Normalize(glm::cross(helper, axis)), other = glm::cross(axis, side);
        auto next = [this] {
            // Unsigned overflow wraps, as this generator needs. The upper 24 bits divided by 2^24
            // fit a float exactly, so the result is at least 0 and below 1.
            rng = rng * 1664525u + 1013904223u;
            return static_cast<float>(rng >> 8) / 16777216.0f;
        };
        // At 256 particles the rest of the request is dropped, and the dropped ones draw no random
        // numbers.
        for (int i = 0; i < count && particles.size() < 256; ++i) {
            const float a = next() * 6.2831853f;
            const float r = next() * ps.spread;
            const Vec3 local = Normalize(axis + side * (r * std::cos(a)) + other * (r * std::sin(a)));
            // Draws a number only when there is jitter. Drawing one regardless would shift the
            // numbers of all later particles.
            const float s = ps.speed * (1.0f - ps.speedJitter * (ps.speedJitter > 0.0f ? next() : 0.0f));
            particles.push_back(ParticleSystem::Particle{origin, (rotation * local) * s, 0.0f});
        }
    }
    void Play(const ParticleSystem& ps, Vec3 origin, Quat rotation) {
        // Playing again restarts the clock and the debt but keeps the particles still in flight.
        emitting = true;
        elapsed = 0.0f;
        emitDebt = 0.0f;
        Emit(ps, origin, rotation, ps.burst);
    }
    void Update(const ParticleSystem& ps, float dt, Vec3 origin, Quat rotation) {
        if (particles.empty() && !emitting) return;
        for (auto& p : particles) {
            p.age += dt;
            // Velocity changes before position: from rest with gravity 10 and a step of 0.1, y
            // falls by 0.1 in the first step. The other order would give 0.
            p.velocity.y -= ps.gravity * dt;
            p.position += p.velocity * dt;
        }
        // Removal comes before emission, so the places it frees count towards the 256 and new
        // particles are neither aged nor moved in their first frame.
        std::erase_if(particles, [&](const ParticleSystem::Particle& p) { return p.age >= ps.lifetime; });
        if (!emitting) return;
        elapsed += dt;
        emitDebt += ps.rate * dt;
        // Carries the fraction over: at rate 30 and steps of 0.02 the debt is 0.6, then 1.2, which
        // emits one particle and keeps 0.2.
        const int count = static_cast<int>(emitDebt);
        emitDebt -= static_cast<float>(count);
        Emit(ps, origin, rotation, count);
        // Tested last, so the frame that reaches the duration still emits.
        if (!ps.loop && elapsed >= ps.duration) emitting = false;
    }
    float LightLevel(const ParticleSystem& ps) const {
        if (ps.lightIntensity <= 0.0f || particles.empty() || ps.lifetime <= 0.0f) return 0.0f;
        // The youngest particle sets the light: at age 0.5 of a lifetime of 2 the level is 0.75.
        float youngest = ps.lifetime;
        for (const auto& p : particles) youngest = std::min(youngest, p.age);
        return Clamp01(1.0f - youngest / ps.lifetime);
    }
};

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

::testing::AssertionResult Same(const std::vector<ParticleSystem::Particle>& a,
                                const std::vector<ParticleSystem::Particle>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " particles, expected " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        // The value number in a failure message follows this order: 0 to 2 position, 3 to 5
        // velocity, 6 age.
        const float x[] = {a[i].position.x, a[i].position.y, a[i].position.z, a[i].velocity.x, a[i].velocity.y, a[i].velocity.z, a[i].age};
        const float y[] = {b[i].position.x, b[i].position.y, b[i].position.z, b[i].velocity.x, b[i].velocity.y, b[i].velocity.z, b[i].age};
        for (int k = 0; k < 7; ++k)
            if (Bits(x[k]) != Bits(y[k])) return ::testing::AssertionFailure() << "particle " << i << " value " << k << ": " << x[k] << " against " << y[k];
    }
    return ::testing::AssertionSuccess();
}

class ParticleSystemTest : public TestSupport::TestWorld {};

// Random plays, stops, bursts, changed settings, moves, time steps (none too) and reads far
// apart (the unread stretches outlast the kept steps and emissions): the particles read equal
// those of a system that moved every particle in every frame.
TEST_F(ParticleSystemTest, ParticlesWorkedOutWhenReadEqualThoseMovedEveryFrame) {
    // The script has a generator of its own, so its choices do not disturb the numbers used for
    // emission.
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int round = 0; round < 6; ++round) {
        auto& object = Make("Sparks");
        auto& ps = object.AddComponent<ParticleSystem>();
        // With no intensity the level would be 0 throughout and comparing it would prove nothing.
        ps.lightIntensity = 1.0f;
        EagerParticles eager;
        int readEvery = 1 + static_cast<int>(next() * 90.0f);
        for (int frame = 0; frame < 900; ++frame) {
            const float u = next();
            // One draw picks at most one change, and 86% of frames change nothing. Round 2 uses
            // long lifetimes and round 3 high rates, both able to run into the 256 limit.
            if (u < 0.03f) ps.gravity = next() * 15.0f - 5.0f;
            else if (u < 0.05f) ps.lifetime = round == 2 ? 2.0f + next() * 2.0f : 0.05f + next() * 1.2f;
            else if (u < 0.07f) ps.rate = next() < 0.2f ? 0.0f : next() * (round == 3 ? 900.0f : 120.0f);
            else if (u < 0.09f) ps.speedJitter = next() < 0.4f ? 0.0f : next();
            else if (u < 0.10f) ps.spread = next() * 2.0f;
            else if (u < 0.11f) ps.direction = next() < 0.2f ? Vec3(0.0f) : Vec3(next() - 0.5f, next() < 0.3f ? 5.0f : next(), next() - 0.5f);
            else if (u < 0.12f) ps.burst = static_cast<int>(next() * 60.0f);
            else if (u < 0.13f) ps.loop = !ps.loop;
            else if (u < 0.14f) ps.duration = next() * 2.0f;
            if (next() < 0.3f) {
                object.GetNode().SetPosition(Vec3(next() * 10.0f, next(), next() * 10.0f));
                object.GetNode().SetRotation(AngleAxis(next() * 6.0f, Normalize(Vec3(next(), 1.0f, next()))));
            }
            // Taken once, after any move, so that Play and the update below use one and the same
            // pose.
            const Vec3 origin = object.GetNode().Position();
            const Quat rotation = object.GetNode().Rotation();
            const float p = next();
            if (p < 0.04f) {
                ps.Play();
                eager.Play(ps, origin, rotation);
            } else if (p < 0.05f) {
                ps.Stop();
                eager.emitting = false;
            } else if (p < 0.052f) {
                // Disabling must drop the particles and stop the emission; the model does both by
                // hand.
                ps.SetEnabled(false);
                eager.particles.clear();
                eager.emitting = false;
                ps.SetEnabled(true);
            }
            const float d = next();
            // About 5% of steps are zero, 45% the usual frame, and the rest anything up to 0.05.
            const float dt = d < 0.05f ? 0.0f : d < 0.5f ? TestSupport::kFrame : next() * 0.05f;
            Frame(dt);
            // Uses the step the engine reports rather than dt, so both sides advance by the same
            // value.
            eager.Update(ps, Time::DeltaTime(), origin, rotation);
            ASSERT_EQ(ps.IsPlaying(), eager.emitting || !eager.particles.empty()) << "round " << round << " frame " << frame;
            ASSERT_EQ(ps.IsEmitting(), eager.emitting);
            ASSERT_EQ(Bits(ps.LightLevel()), Bits(eager.LightLevel(ps))) << "round " << round << " frame " << frame;
            if (frame % readEvery == 0) {
                ASSERT_TRUE(Same(ps.Particles(), eager.particles)) << "round " << round << " frame " << frame;
                // Three times in ten the next gap may be up to 200 frames, otherwise up to 20,
                // mixing long stretches without a read with short ones.
                readEvery = 1 + static_cast<int>(next() * (next() < 0.3f ? 200.0f : 20.0f));
            }
        }
        ASSERT_TRUE(Same(ps.Particles(), eager.particles)) << "round " << round;
    }
}

}  // namespace
