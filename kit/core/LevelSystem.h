#pragma once
// Two level counters in the preference store: the current level, which stays within
// startLevelsAt..maxLevels (looping by default), and the continues level, which only grows.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {

class LevelSystem : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    int maxLevels = 5;
    int startLevelsAt = 1;
    std::string levelName = "Level ";
    bool loopLevels = true;
    bool useContinuesLevels = true;
    static constexpr const char* CurrentLevelKey = "CurrentLevelKey";
    static constexpr const char* CurrentLevelContinuesKey = "CurrentLevelContinuesKey";
    /// Raised when a win passes maxLevels.
    Engine::Event<> ONAllLevelsDone;

    int CurrentLevelIndex() const { return _currentLevelIndex; }
    int CurrentLevelContinuesIndex() const { return _currentLevelContinuesIndex; }
    /// levelName followed by the number ("Level 3").
    std::string CurrentLevelName() const;
    std::string CurrentLevelContinuesName() const;

    /// Reloads both counters from the preference store.
    void Reset();
    /// Advances the counters after a won level and stores them.
    void WinCurrentLevel();

private:
    int _currentLevelIndex = 0;
    int _currentLevelContinuesIndex = 0;
};

}  // namespace Lanthorn::Core
