/*
 * Keeps two level numbers in memory and mirrors them to the preference store. Reset() loads them
 * and WinCurrentLevel() moves them on; until Reset() has run both are 0, whatever startLevelsAt
 * says. The names are built from the numbers in memory, not from the store.
 */
#include "kit/core/LevelSystem.h"

#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"

namespace Lanthorn::Core {

void LevelSystem::Register(Engine::TypeRegistry& registry) {
    registry.Component<LevelSystem>("LevelSystem")
        .Field("maxLevels", &LevelSystem::maxLevels)
        .Field("startLevelsAt", &LevelSystem::startLevelsAt)
        .Field("levelName", &LevelSystem::levelName)
        .Field("loopLevels", &LevelSystem::loopLevels)
        .Field("useContinuesLevels", &LevelSystem::useContinuesLevels);
}

std::string LevelSystem::CurrentLevelName() const { return levelName + std::to_string(_currentLevelIndex); }

std::string LevelSystem::CurrentLevelContinuesName() const {
    return levelName + std::to_string(_currentLevelContinuesIndex);
}

void LevelSystem::Reset() {
    _currentLevelIndex = Engine::Prefs::GetInt(GetWorld(), CurrentLevelKey, startLevelsAt);
    if (useContinuesLevels)
        _currentLevelContinuesIndex = Engine::Prefs::GetInt(GetWorld(), CurrentLevelContinuesKey, startLevelsAt);
}

void LevelSystem::WinCurrentLevel() {
    _currentLevelIndex += 1;
    if (useContinuesLevels) {
        _currentLevelContinuesIndex += 1;
        Engine::Prefs::SetInt(GetWorld(), CurrentLevelContinuesKey, _currentLevelContinuesIndex);
    }
    // With maxLevels 5, winning level 5 gives 6, which becomes startLevelsAt when looping and
    // otherwise 5 again, so each further win raises the event again.
    if (_currentLevelIndex > maxLevels) {
        _currentLevelIndex = loopLevels ? startLevelsAt : maxLevels;
        ONAllLevelsDone.Raise();
    }
    Engine::Prefs::SetInt(GetWorld(), CurrentLevelKey, _currentLevelIndex);
}

}  // namespace Lanthorn::Core
