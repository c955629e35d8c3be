#pragma once
#include <cstdint>

namespace Lanthorn::Core {

/// The game manager's states.
enum class GameState : int32_t { InMenu = 0, InGame = 1, Lose = 2, Win = 3, Pause = 4 };

/// What the game manager announces on every change of play.
enum class GameAction : int32_t { Start = 0, End = 1, Lose = 2, Win = 3, Restart = 4, Pause = 5, PauseContinue = 6 };

}  // namespace Lanthorn::Core
