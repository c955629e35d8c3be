#pragma once
// A TestWorld with a PhysicsWorld and helpers that build colliders.
#include <memory>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestWorld.h"

namespace TestSupport {

class PhysicsFixture : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        physics = std::make_unique<Engine::PhysicsWorld>();
        world->AddSystem(physics.get());
    }
    void TearDown() override {
        world.reset();
        physics.reset();
        TestWorld::TearDown();
    }

    /// One frame that runs exactly one fixed physics step.
    void Step() { world->Frame(Engine::Time::FixedDeltaTime()); }

    /// A collider on a new object; the object is scaled by `scale` and the shape keeps
    /// its unit defaults, as in the arena files.
    Engine::Collider& Shape(const std::string& name, Engine::ColliderShape shape, Engine::ColliderType type,
                            Engine::Vec3 position, Engine::Vec3 scale = Engine::Vec3(1.0f), int layer = 0) {
        Engine::SceneObject& o = Make(name);
        o.SetActive(false);
        o.SetLayer(layer);
        o.GetNode().SetPosition(position);
        o.GetNode().SetLocalScale(scale);
        auto& c = o.AddComponent<Engine::Collider>();
        c.shape = shape;
        c.kind = type;
        o.SetActive(true);
        return c;
    }
    Engine::Collider& Box(const std::string& name, Engine::Vec3 position, Engine::Vec3 size, int layer = 0,
                          Engine::ColliderType type = Engine::ColliderType::Static) {
        return Shape(name, Engine::ColliderShape::Box, type, position, size, layer);
    }
    /// A floor whose top is at y = 0.
    Engine::Collider& Floor(float size = 40.0f) { return Box("Floor", {0, -0.5f, 0}, {size, 1, size}); }

    std::unique_ptr<Engine::PhysicsWorld> physics;
};

}  // namespace TestSupport
