/*
 * Gives a test a world joined to audio, physics and navigation systems that the fixture owns, with
 * the build list loaded. SetUp creates the systems before AddSystems passes their plain pointers
 * to the world. A test then fills the world through MakeGameManager or LoadScene.
 */
#pragma once
// A world with the real assets and every type registered, for kit tests.
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "kit/core/GameManager.h"
#include "support/TestWorld.h"

class KitWorld : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        audio = Engine::AudioSystem::CreateLoopback();
        physics = std::make_unique<Engine::PhysicsWorld>();
        navigation = std::make_unique<Engine::NavigationSystem>();
        AddSystems();
        std::string error;
        // A fatal check, so the test body is skipped on failure; MakeGameManager looks its scene
        // up in this list.
        ASSERT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error)) << error;
    }

    /// The game manager template, built into a scene with that build index.
    Lanthorn::Core::GameManager& MakeGameManager(int buildIndex = 0) {
        Engine::Scene& scene = world->Scenes().CreateScene(world->Scenes().BuildList().at(buildIndex));
        // Instantiate below is given no parent, so the new scene has to be the active one first.
        world->Scenes().SetActiveScene(scene);
        std::string error;
        auto* t = Engine::Assets::Load<Engine::Template>("templates/GameManager", error);
        EXPECT_NE(t, nullptr) << error;
        Engine::SceneObject* o = world->Instantiate(*t);
        return *o->GetComponent<Lanthorn::Core::GameManager>();
    }

    void TearDown() override {
        // The world goes first because it holds plain pointers to the three systems.
        world.reset();
        navigation.reset();
        physics.reset();
        audio.reset();
        TestWorld::TearDown();
    }

    /// The systems a running game has; call again after replacing `world`.
    void AddSystems() {
        world->AddSystem(audio.get());
        world->AddSystem(physics.get());
        world->AddSystem(navigation.get());
    }

    std::unique_ptr<Engine::AudioSystem> audio;
    std::unique_ptr<Engine::PhysicsWorld> physics;
    std::unique_ptr<Engine::NavigationSystem> navigation;

    // A failure is recorded without stopping the test; the result lets the caller leave before
    // using objects of a scene that did not load.
    bool LoadScene(const std::string& name) {
        std::string error;
        const bool ok = world->Scenes().LoadScene(name, Engine::LoadSceneMode::Single, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};
