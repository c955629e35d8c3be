#pragma once
// One upgradable player attribute: a level amount raised by a fixed step for a price in
// coins that may rise with every step taken, between a minimum and a maximum, stored under
// the attribute's name ("Speed", "Health").
#include <cstdint>

#include "engine/core/Event.h"

namespace Engine {
class TypeRegistry;
class World;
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
    /// Coins for the first upgrade.
    int costPerUpgrade = 5;
    /// Coins added to the price by every step already taken (0: every step costs the same).
    int costRisePerUpgrade = 0;

    /// Raised with the new amount after every upgrade.
    Engine::Event<int> ONValueChanged;

    UpgradeItemType ItemType() const { return itemType; }
    int StartAmount() const { return startAmount; }
    int MINAmount() const { return minAmount; }
    int MAXAmount() const { return maxAmount; }
    int UpgradeAmount() const { return upgradeAmount; }
    int CostPerUpgrade() const { return costPerUpgrade; }
    int CostRisePerUpgrade() const { return costRisePerUpgrade; }
    /// The price of the next step: costPerUpgrade + costRisePerUpgrade × the steps taken
    /// from the start amount (none below it), never below 0.
    int NextCost() const;
    int CurrentAmount() const { return _currentAmount; }

    /// The amount stored in `world`'s store (used as stored), or the start amount clamped to
    /// [min, max]. Upgrades store into the same world's store from then on.
    void Reset(const Engine::World& world);
    /// True below the maximum.
    bool CanUpgrade() const;
    /// Adds one step (clamped to [min, max]), stores and announces the new amount.
    void Upgrade();

private:
    int _currentAmount = 0;
    const Engine::World* _world = nullptr;  // whose store keeps the amount (set by Reset)
};

}  // namespace Lanthorn::UpgradeSystem
