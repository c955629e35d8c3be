#pragma once
// Test fixture: a fresh world, an in-memory preference store and a quiet log. Time moves
// only through Frame() and Tick(), never the wall clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "support/WorldTestAccess.h"

namespace TestSupport {

inline constexpr float kFrame = 1.0f / 60.0f;

inline bool Finite(Engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(Engine::Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class TestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetStderr(false);
        Engine::Time::Reset();
        Engine::Time::SetTimeScale(1.0f);
        Engine::Random::Seed(1);
        // Reseeds from "the current millisecond" (the opponent's patrol) follow the frames.
        Engine::Random::SimulateWallClock(true);
        Engine::Assets::SetRoot(SKIRMORA_TEST_ASSETS);
        prefs = Engine::PreferenceStore::InMemory();
        world = std::make_unique<Engine::World>();
        world->AddService(*prefs);
    }

    void TearDown() override {
        world.reset();
        prefs.reset();
        Engine::Assets::Clear();
        Engine::Time::Reset();
        Engine::Random::SimulateWallClock(false);
        Engine::Log::SetStderr(true);
    }

    /// One frame of `dt` real seconds.
    void Frame(float dt = kFrame) { world->Frame(dt); }

    /// Frames of `dt` until `seconds` of real time have passed.
    void Tick(double seconds, float dt = kFrame) {
        const long frames = std::lround(seconds / dt);
        for (long i = 0; i < frames; ++i) world->Frame(dt);
    }

    /// Frames until `done` holds or `seconds` of frames pass; whether it held.
    template <class F>
    bool RunUntil(F done, double seconds) {
        const long frames = std::lround(seconds / kFrame);
        for (long i = 0; i < frames; ++i) {
            Frame();
            if (done()) return true;
        }
        return false;
    }

    Engine::SceneObject& Make(const std::string& name, Engine::Node* parent = nullptr) {
        return world->CreateObject(name, parent);
    }

    std::unique_ptr<Engine::PreferenceStore> prefs;
    std::unique_ptr<Engine::World> world;
};

}  // namespace TestSupport
