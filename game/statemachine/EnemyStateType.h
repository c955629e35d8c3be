#pragma once
// Keys of the opponent's behaviour states.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/EnumTable.h"

namespace Skirmora::StateMachine {

enum class EnemyStateType : int32_t {
    Idle = 0,
    ChasePlayer = 1,
    LastSeen = 2,
    Die = 3,
    Flee = 4,
};

/// Every state type with its name, in value order.
inline constexpr std::array<Engine::EnumName<EnemyStateType>, 5> EnemyStateTypeNames{{
    {EnemyStateType::Idle, "Idle"},
    {EnemyStateType::ChasePlayer, "ChasePlayer"},
    {EnemyStateType::LastSeen, "LastSeen"},
    {EnemyStateType::Die, "Die"},
    {EnemyStateType::Flee, "Flee"},
}};

/// The enumerator's name ("" for a value outside the enumeration).
constexpr std::string_view EnemyStateTypeName(EnemyStateType type) { return Engine::NameIn(EnemyStateTypeNames, type); }

/// The enumeration's qualified name, for the state machine's log lines.
constexpr std::string_view StateTypeName(EnemyStateType) { return "Skirmora::StateMachine::EnemyStateType"; }

}  // namespace Skirmora::StateMachine
