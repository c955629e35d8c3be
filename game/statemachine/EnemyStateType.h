#pragma once
// Keys of the opponent's behaviour states.
#include <cstdint>
#include <string_view>

namespace Skirmora::StateMachine {

enum class EnemyStateType : int32_t {
    Idle = 0,
    ChasePlayer = 1,
    LastSeen = 2,
    Die = 3,
    Flee = 4,
};

/// The enumerator's name ("" for a value outside the enumeration).
constexpr std::string_view EnemyStateTypeName(EnemyStateType type) {
    switch (type) {
        case EnemyStateType::Idle: return "Idle";
        case EnemyStateType::ChasePlayer: return "ChasePlayer";
        case EnemyStateType::LastSeen: return "LastSeen";
        case EnemyStateType::Die: return "Die";
        case EnemyStateType::Flee: return "Flee";
    }
    return "";
}

/// The enumeration's qualified name, for the state machine's log lines.
constexpr std::string_view StateTypeName(EnemyStateType) { return "Skirmora::StateMachine::EnemyStateType"; }

}  // namespace Skirmora::StateMachine
