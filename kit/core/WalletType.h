#pragma once
#include <cstdint>

namespace Lanthorn::Core {

/// Currencies. Only Coins has a wallet in this game.
enum class WalletType : int32_t { Coins = 0, Energy = 1 };

/// The enumeration name, as stored keys spell it.
inline const char* WalletTypeName(WalletType type) { return type == WalletType::Coins ? "Coins" : "Energy"; }

}  // namespace Lanthorn::Core
