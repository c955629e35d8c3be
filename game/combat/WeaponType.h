#pragma once
// Weapon kinds and whether they shoot or strike. A WeaponType's name also forms its
// stored keys ("ARLevel", "CrossBowExperience") and is shown on weapon cards.
#include <array>
#include <cstdint>
#include <string_view>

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

/// Every type in value order.
inline constexpr std::array<WeaponType, WeaponTypeCount> AllWeaponTypes{
    WeaponType::AR,    WeaponType::Bazooka, WeaponType::Shotgun, WeaponType::HandGun, WeaponType::Smg,
    WeaponType::Sniper, WeaponType::Knife,  WeaponType::Axe,     WeaponType::CrossBow};

/// Shooter attacks spawn projectiles; Melee attacks damage the opponent within reach.
enum class WeaponFireType : int32_t { Shooter = 0, Melee = 1 };

/// The type's name exactly as in its stored keys ("" for a value outside the enumeration).
constexpr std::string_view WeaponTypeName(WeaponType type) {
    switch (type) {
        case WeaponType::AR: return "AR";
        case WeaponType::Bazooka: return "Bazooka";
        case WeaponType::Shotgun: return "Shotgun";
        case WeaponType::HandGun: return "HandGun";
        case WeaponType::Smg: return "Smg";
        case WeaponType::Sniper: return "Sniper";
        case WeaponType::Knife: return "Knife";
        case WeaponType::Axe: return "Axe";
        case WeaponType::CrossBow: return "CrossBow";
    }
    return "";
}

}  // namespace Skirmora::Combat
