#pragma once
#include <cstdint>

namespace Lanthorn::Shop {

/// The kinds of item shop.
enum class ShopType : int32_t { PlayerSkin = 0, PlayerWeapon = 1 };

/// The enumeration name, as stored keys spell it.
inline const char* ShopTypeName(ShopType type) { return type == ShopType::PlayerSkin ? "PlayerSkin" : "PlayerWeapon"; }

}  // namespace Lanthorn::Shop
