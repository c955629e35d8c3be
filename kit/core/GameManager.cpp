/*
 * Keeps one game manager alive across scenes and publishes it, with its sound manager, as world
 * services. It adds to the base the list of arenas, whose current index lives in the preference
 * store, along with win and lose sounds and the platform's haptics switch.
 */
#include "kit/core/GameManager.h"

#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Haptics.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/SceneLoader.h"
#include "kit/core/SoundManager.h"

namespace Lanthorn::Core {

GameManager* GameManager::Instance() {
    const Engine::World* world = Engine::World::CurrentOrNull();
    return world ? world->Service<GameManager>() : nullptr;
}

void GameManager::Register(Engine::TypeRegistry& registry) {
    registry.Component<GameManager>("GameManager").Base<BaseGameManager>().Field("mapsName", &GameManager::mapsName);
}

void GameManager::OnCreate() {
    BaseGameManager::OnCreate();
    Engine::World& world = GetWorld();
    // The first one stays for the whole run; a later scene's copy goes.
    if (const GameManager* first = world.Service<GameManager>(); first && first != this && !first->IsDestroyed()) {
        world.Destroy(Object());
        return;
    }
    world.AddService<GameManager>(*this);
    // The world's sound manager is this game manager's.
    world.AddService<Core::SoundManager>(*soundManager);
    world.KeepAlive(Object());
}

void GameManager::OnDestroy() {
    Engine::World& world = GetWorld();
    // A later scene's copy never became the service, so its destruction must leave the first one's
    // services in place.
    if (world.Service<GameManager>() != this) return;
    world.RemoveService<GameManager>(*this);
    world.RemoveService<Core::SoundManager>(*soundManager);
}

int GameManager::CurrentMapIndex() const {
    const int index = Engine::Prefs::GetInt(GetWorld(), CurrentMapNameKey, 0);
    // A stored index can outlive a shorter arena list: fall back to the first arena.
    return index >= 0 && index < static_cast<int>(mapsName.size()) ? index : 0;
}

// The empty test has to come first: CurrentMapIndex falls back to 0, which is no valid index in an
// empty list.
std::string GameManager::CurrentMap() const { return mapsName.empty() ? std::string() : mapsName[CurrentMapIndex()]; }

void GameManager::OnHapticChanged(bool allow) {
    BaseGameManager::OnHapticChanged(allow);
    Engine::Haptics::SetEnabled(allow);
}

void GameManager::OpenNextLevel() { sceneLoader->OpenLevel(CurrentMap()); }

void GameManager::WinGame() {
    BaseGameManager::WinGame();
    const int next = CurrentMapIndex() + 1;
    // Wraps after the last arena: with three names, index 1 leads to 2 and 2 leads back to 0. Win
    // listeners have already run in the base call, so they still saw the arena just won.
    Engine::Prefs::SetInt(GetWorld(), CurrentMapNameKey, next < static_cast<int>(mapsName.size()) ? next : 0);
    soundManager->PlaySfx(SfxType::Win);
    levelSystem->WinCurrentLevel();
}

void GameManager::LoseGame() {
    BaseGameManager::LoseGame();
    soundManager->PlaySfx(SfxType::Lose);
}

}  // namespace Lanthorn::Core
