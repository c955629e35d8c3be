#pragma once

namespace Skirmora::Core {

/// Names of the animation controller parameters that character and weapon code sets.
/// Floats set every frame are damped over 0.1 s.
struct GameConstant {
    static constexpr const char* ASpeed = "Speed";             // float
    static constexpr const char* X = "X";                      // float
    static constexpr const char* Z = "Z";                      // float
    static constexpr const char* ADie = "Die";                 // trigger
    static constexpr const char* ARevive = "Revive";           // trigger
    static constexpr const char* AFire = "Fire";               // trigger
    static constexpr const char* AIsFacingEnemy = "IsFacingEnemy";  // bool
    static constexpr const char* AIsInAttackArea = "IsInAttackArea";  // bool
    static constexpr const char* ADamage = "Damage";           // trigger
    static constexpr const char* AIsAlive = "IsAlive";         // bool
    static constexpr const char* AWin = "Win";                 // trigger
    static constexpr const char* ADash = "Dash";               // trigger
    static constexpr const char* AFireSpeed = "FireSpeed";     // float
    static constexpr const char* AMatchWon = "MatchWon";       // float, looks only: 1 once the match is won
    /// Damping time of floats driven every frame, seconds.
    static constexpr float FloatDampTime = 0.1f;
};

}  // namespace Skirmora::Core
