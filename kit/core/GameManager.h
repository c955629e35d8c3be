#pragma once
// The game's game manager: one instance for the whole run, a rotating list of arena
// scenes, the win and lose sounds and the level counter's advance on a win.
#include <string>
#include <vector>

#include "kit/core/BaseGameManager.h"

namespace Lanthorn::Core {

class GameManager : public BaseGameManager {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The game manager of the current world (its service); nullptr without one.
    static GameManager* Instance();

    /// Scene names of the arenas, in the order they are played.
    std::vector<std::string> mapsName;
    /// Preference key of the current arena's index in mapsName.
    static constexpr const char* CurrentMapNameKey = "CurrentMapNameKey";

    /// The stored arena index; 0 when absent or not a valid index of mapsName.
    int CurrentMapIndex() const;
    /// The scene name of the current arena ("" with no arenas).
    std::string CurrentMap() const;

    void OnHapticChanged(bool allow) override;
    void OpenNextLevel() override;
    void WinGame() override;
    void LoseGame() override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Lanthorn::Core
