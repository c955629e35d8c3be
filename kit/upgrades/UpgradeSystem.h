#pragma once
// The upgradable player attributes, handed out by the game manager. Each item loads its
// stored amount when the system is created.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "kit/upgrades/UpgradeItem.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UpgradeSystem {

class UpgradeSystem : public Engine::Component {
public:
    /// Registers the upgrade types, the upgrade system and the upgrade buttons.
    static void Register(Engine::TypeRegistry& registry);

    /// One item per attribute, set in the scene.
    std::vector<UpgradeItem> items;

    /// The item of that attribute, or nullptr.
    UpgradeItem* GetUpgradeItem(UpgradeItemType upgradeItemType);

protected:
    void OnCreate() override;

private:
    std::map<UpgradeItemType, UpgradeItem*> _dictionary;
};

}  // namespace Lanthorn::UpgradeSystem
