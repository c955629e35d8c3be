#pragma once
// The game as the executable runs it headless: the real scenes from the build list, the
// headless platform (window stand-in, device controls, UI), loopback audio, fixed frames.
// Input reaches it only through the input layer's device events.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameRun.h"
#include "app/PlatformHookup.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "support/TestWorld.h"

class GameSession : public TestSupport::TestWorld {
protected:
    void SetUp() override { Start(0); }

    /// A fresh session with the shared random generator seeded with `seed`, headless unless
    /// `options` say otherwise.
    void Start(uint32_t seed, AppOptions options = Headless()) {
        TestWorld::SetUp();
        Engine::Random::Seed(seed);
        Engine::Input::Reset();
        audio = Engine::AudioSystem::CreateLoopback();
        physics = std::make_unique<Engine::PhysicsWorld>();
        navigation = std::make_unique<Engine::NavigationSystem>();
        world->AddSystem(physics.get());
        world->AddSystem(navigation.get());
        world->AddSystem(audio.get());
        std::string error;
        platform = PlatformHookup::Create(options, *world, error);
        ASSERT_NE(platform, nullptr) << error;
        ASSERT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error)) << error;
        ASSERT_TRUE(world->Scenes().LoadScene(0, Engine::LoadSceneMode::Single, error)) << error;
    }

    void TearDown() override {
        world->Shutdown();
        platform.reset();
        world.reset();
        navigation.reset();
        physics.reset();
        audio.reset();
        Engine::Input::Reset();
        TestWorld::TearDown();
    }

    /// One frame; with recordMix its slice of the sound mix is kept in `mix`.
    void Frame() {
        TestWorld::Frame();
        if (!recordMix) return;
        const auto samples = audio->LastSamples();
        mix.insert(mix.end(), samples.begin(), samples.end());
    }

    /// Runs frames until `done` or `seconds` of game time; false on the time-out.
    template <class F>
    bool FramesUntil(F done, double seconds) {
        for (long i = 0; i < std::lround(seconds * 60.0); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    /// The menu of that name is open in the menu scene.
    bool MenuOpen(Lanthorn::UI::MenuName name) {
        auto* menus = world->FindComponent<Lanthorn::UI::MenuManager>();
        Lanthorn::UI::Menu* menu = menus ? menus->GetMenuByName(name) : nullptr;
        return menu && menu->IsMenuOpen();
    }

    /// A key pressed in one frame and let go in the next.
    void Tap(Engine::Key key) {
        Engine::Input::QueueKey(key, true);
        Frame();
        Engine::Input::QueueKey(key, false);
        Frame();
    }

    static AppOptions Headless() {
        AppOptions options;
        options.headless = true;
        return options;
    }

    std::unique_ptr<Engine::AudioSystem> audio;
    std::unique_ptr<Engine::PhysicsWorld> physics;
    std::unique_ptr<Engine::NavigationSystem> navigation;
    std::unique_ptr<PlatformHookup> platform;
    bool recordMix = false;
    std::vector<float> mix;
};
