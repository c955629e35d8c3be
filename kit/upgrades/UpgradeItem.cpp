/*
 * Holds one attribute's amount and works out what the next step costs. Reset has to come first, as
 * it loads the amount and remembers the world whose store Upgrade writes to. The number of steps
 * taken is not stored; NextCost derives it from the current amount.
 */
#include "kit/upgrades/UpgradeItem.h"

#include <algorithm>
#include <limits>

#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"

namespace Lanthorn::UpgradeSystem {

void UpgradeItem::Register(Engine::TypeRegistry& registry) {
    registry.Enum<UpgradeItemType>("UpgradeItemType",
                                   {{"Speed", UpgradeItemType::Speed}, {"Health", UpgradeItemType::Health}});
    registry.Record<UpgradeItem>("UpgradeItem")
        .Field("itemType", &UpgradeItem::itemType)
        .Field("startAmount", &UpgradeItem::startAmount)
        .Field("minAmount", &UpgradeItem::minAmount)
        .Field("maxAmount", &UpgradeItem::maxAmount)
        .Field("upgradeAmount", &UpgradeItem::upgradeAmount)
        .Field("costPerUpgrade", &UpgradeItem::costPerUpgrade)
        .Field("costRisePerUpgrade", &UpgradeItem::costRisePerUpgrade);
}

namespace {

// std::clamp needs low <= high; a minimum above the maximum keeps the maximum.
int ClampAmount(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

// Writes nothing and raises no event. A start amount is therefore not stored until the first
// upgrade, and until then a changed startAmount still takes effect.
void UpgradeItem::Reset(const Engine::World& world) {
    _world = &world;
    const Engine::PreferenceStore& store = Engine::Prefs::Store(world);
    const char* key = UpgradeItemTypeName(itemType);
    _currentAmount = store.HasKey(key) ? store.GetInt(key) : ClampAmount(startAmount, minAmount, maxAmount);
}

int UpgradeItem::NextCost() const {
    const long long start = ClampAmount(startAmount, minAmount, maxAmount);
    // With start 20, step 10 and amount 40, two steps were taken; a base cost of 5 rising by 5
    // gives 15. A step of 0 or less counts as no steps, which also avoids dividing by zero. The
    // 64-bit arithmetic keeps large prices from overflowing before the clamp.
    const long long steps = upgradeAmount > 0 ? std::max(0LL, (_currentAmount - start) / upgradeAmount) : 0;
    const long long cost = static_cast<long long>(costPerUpgrade) + static_cast<long long>(costRisePerUpgrade) * steps;
    return static_cast<int>(std::clamp(cost, 0LL, static_cast<long long>(std::numeric_limits<int>::max())));
}

bool UpgradeItem::CanUpgrade() const { return _currentAmount < maxAmount; }

// Neither checks CanUpgrade nor takes payment; the caller does both. From 95 with step 10 and
// maximum 100 the amount becomes 100. It is stored before the event, so listeners reading the
// store find the new amount.
void UpgradeItem::Upgrade() {
    _currentAmount = ClampAmount(_currentAmount + upgradeAmount, minAmount, maxAmount);
    Engine::Prefs::Store(_world).SetInt(UpgradeItemTypeName(itemType), _currentAmount);
    ONValueChanged.Raise(_currentAmount);
}

}  // namespace Lanthorn::UpgradeSystem
