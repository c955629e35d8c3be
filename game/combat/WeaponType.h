#pragma once
// Weapon kinds and whether they shoot or strike. A WeaponType's name also forms its
// stored keys ("ARLevel", "CrossBowExperience") and is shown on weapon cards.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/EnumTable.h"

namespace Skirmora::Combat {

enum class WeaponType : int32_t {
    AR = 0,
    Bazooka = 1,
    Shotgun = 2,
    HandGun = 3,
    Smg = 4,
    Sniper = 5,
    Knife = 6,
    Axe = 7,
    CrossBow = 8,
};

inline constexpr int WeaponTypeCount = 9;

/// Every type with its name, in value order. The name is the one scene files give and the
/// one that forms the type's stored keys.
inline constexpr std::array<Engine::EnumName<WeaponType>, WeaponTypeCount> WeaponTypeNames{{
    {WeaponType::AR, "AR"},
    {WeaponType::Bazooka, "Bazooka"},
    {WeaponType::Shotgun, "Shotgun"},
    {WeaponType::HandGun, "HandGun"},
    {WeaponType::Smg, "Smg"},
    {WeaponType::Sniper, "Sniper"},
    {WeaponType::Knife, "Knife"},
    {WeaponType::Axe, "Axe"},
    {WeaponType::CrossBow, "CrossBow"},
}};

/// Every type in value order.
inline constexpr std::array<WeaponType, WeaponTypeCount> AllWeaponTypes = Engine::ValuesOf(WeaponTypeNames);

/// Shooter attacks spawn projectiles; Melee attacks damage the opponent within reach.
enum class WeaponFireType : int32_t { Shooter = 0, Melee = 1 };

/// The type's name exactly as in its stored keys ("" for a value outside the enumeration).
constexpr std::string_view WeaponTypeName(WeaponType type) { return Engine::NameIn(WeaponTypeNames, type); }

}  // namespace Skirmora::Combat
