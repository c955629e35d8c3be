#pragma once
// The game as shipped, headless: the build list's first scene loaded the way the executable
// loads it, with physics, navigation and loopback audio, then StartGame on the game manager.
// Frames are fixed at 1/60 s.
#include <string>

#include "engine/core/SceneManager.h"
#include "game/gameplay/Character.h"
#include "game/match/LevelManager.h"
#include "kit/core/GameManager.h"
#include "tests/support/KitWorld.h"

namespace MatchTests {

using Lanthorn::Core::GameManager;
using Skirmora::Core::LevelManager;

class MatchGame : public KitWorld {
protected:
    /// Loads scene 0 and runs until the arena's level manager is there; false if it never comes.
    bool Boot() {
        std::string error;
        EXPECT_TRUE(world->Scenes().LoadScene(0, Engine::LoadSceneMode::Single, error)) << error;
        return RunUntil([] { return LevelManager::Instance() && GameManager::Instance(); }, 10.0);
    }

    /// Boots and starts a match; false when the arena is not there.
    bool StartMatch() {
        if (!Boot()) return false;
        Tick(1.0);
        GameManager::Instance()->StartGame();
        return true;
    }

    static LevelManager& Level() { return *LevelManager::Instance(); }
    static Skirmora::GamePlay::Character& Player() { return *LevelManager::Instance()->Player(); }
    static Skirmora::GamePlay::Character& Opponent() { return *LevelManager::Instance()->Enemy(); }
};

}  // namespace MatchTests
