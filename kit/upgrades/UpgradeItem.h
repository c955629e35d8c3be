#pragma once
// One upgradable player attribute: a level amount raised by a fixed step for a fixed
// price in coins, between a minimum and a maximum, stored under the attribute's name
// ("Speed", "Health").
#include <cstdint>

#include "engine/core/Event.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UpgradeSystem {

enum class UpgradeItemType : int32_t { Speed = 0, Health = 1 };

/// The enumeration name, as stored keys spell it.
inline const char* UpgradeItemTypeName(UpgradeItemType type) {
    return type == UpgradeItemType::Speed ? "Speed" : "Health";
}

class UpgradeItem {
public:
    static void Register(Engine::TypeRegistry& registry);

    UpgradeItemType itemType = UpgradeItemType::Speed;
    /// The amount before any upgrade.
    int startAmount = 20;
    int minAmount = 10;
    int maxAmount = 100;
    /// Added per upgrade.
    int upgradeAmount = 10;
    /// Coins per upgrade, the same for every step.
    int costPerUpgrade = 5;

    /// Raised with the new amount after every upgrade.
    Engine::Event<int> ONValueChanged;

    UpgradeItemType ItemType() const { return itemType; }
    int StartAmount() const { return startAmount; }
    int MINAmount() const { return minAmount; }
    int MAXAmount() const { return maxAmount; }
    int UpgradeAmount() const { return upgradeAmount; }
    int CostPerUpgrade() const { return costPerUpgrade; }
    int CurrentAmount() const { return _currentAmount; }

    /// The stored amount (used as stored), or the start amount clamped to [min, max].
    void Reset();
    /// True below the maximum.
    bool CanUpgrade() const;
    /// Adds one step (clamped to [min, max]), stores and announces the new amount.
    void Upgrade();

private:
    int _currentAmount = 0;
};

}  // namespace Lanthorn::UpgradeSystem
