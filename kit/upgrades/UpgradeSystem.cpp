#include "kit/upgrades/UpgradeSystem.h"

#include "engine/core/TypeRegistry.h"
#include "kit/core/BaseGameManager.h"
#include "kit/upgrades/UpgradeUI.h"

namespace Lanthorn::UpgradeSystem {

void UpgradeSystem::Register(Engine::TypeRegistry& registry) {
    UpgradeItem::Register(registry);
    registry.Component<UpgradeSystem>("UpgradeSystem").Field("items", &UpgradeSystem::items);
    // The game manager's reference is read here, where the type is known: the kit's core
    // does not include the upgrades.
    registry.Component<Core::BaseGameManager>("BaseGameManager")
        .Field("upgradeSystem", &Core::BaseGameManager::upgradeSystem);
    UpgradeUI::Register(registry);
}

void UpgradeSystem::OnCreate() {
    for (UpgradeItem& item : items) {
        // One item per attribute: the first one wins.
        _dictionary.emplace(item.ItemType(), &item);
        item.Reset(GetWorld());
    }
}

UpgradeItem* UpgradeSystem::GetUpgradeItem(UpgradeItemType upgradeItemType) {
    const auto it = _dictionary.find(upgradeItemType);
    return it == _dictionary.end() ? nullptr : it->second;
}

}  // namespace Lanthorn::UpgradeSystem
