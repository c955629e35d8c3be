#pragma once
// The parts a level manager requires that a test in code has no use for: the three round
// panels (bare, so showing one only switches its own object) and a spawn point system
// without points (a respawn then leaves the fighters where they are).
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "game/match/LevelManager.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/ui/GameUIPanel.h"

namespace TestSupport {

/// Gives `manager` its required panels and spawn point system, as children of its object.
inline Skirmora::Core::LevelManager& WithRoundParts(Skirmora::Core::LevelManager& manager) {
    Engine::World& world = manager.GetWorld();
    auto part = [&](const char* name) -> Engine::SceneObject& { return world.CreateObject(name, &manager.GetNode()); };
    manager.roundBeginPanel = &part("RoundBeginPanel").AddComponent<Skirmora::UI::GameUIPanel>();
    manager.nextRoundPanel = &part("NextRoundPanel").AddComponent<Skirmora::UI::NextRoundPanel>();
    manager.roundResultPanel = &part("RoundResultPanel").AddComponent<Skirmora::UI::RoundResultPanel>();
    manager.levelSpawnPointSystem = &part("SpawnPoints").AddComponent<Skirmora::Core::LevelSpawnPointSystem>();
    return manager;
}

}  // namespace TestSupport
