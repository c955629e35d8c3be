#pragma once
// The record of one round of a match, told from the player's side.
#include <cstdint>

namespace Skirmora::GamePlay {
class Character;
}

namespace Skirmora::Core {

enum class RoundResult : int32_t {
    Win = 0,    // the opponent died
    Lose = 1,   // the player died
    Equal = 2,  // never recorded
};

class GameRound {
public:
    /// Set when a character dies.
    Core::RoundResult RoundResult = Core::RoundResult::Win;
    /// The survivor: the dying character's MainEnemy.
    GamePlay::Character* WinCharacter = nullptr;
    /// The character that died.
    GamePlay::Character* LoseCharacter = nullptr;
    /// Seconds; the level manager's playDuration when the round is created.
    float RoundTime = 0.0f;
};

}  // namespace Skirmora::Core
