#pragma once
// One shop: a list of items of one kind with exactly one selected item. The selection is
// stored under "Current_" + the shop type's name; buying takes the price from the item's
// wallet on first selection.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "kit/core/WalletType.h"
#include "kit/shop/ShopType.h"

namespace Engine {
class TypeRegistry;
class World;
}

namespace Lanthorn::Shop {

class BaseShopItem;

class BaseShop {
public:
    static void Register(Engine::TypeRegistry& registry);

    ShopType shopType = ShopType::PlayerSkin;
    /// The items in display order.
    std::vector<BaseShopItem*> items;

    /// Raised with the selected item after every selection request that is not refused.
    Engine::Event<BaseShopItem*> ONSelectedItemChanged;

    ShopType GetShopType() const { return shopType; }
    const std::vector<BaseShopItem*>& Items() const { return items; }
    BaseShopItem* SelectedItem() const { return _selectedItem; }
    /// "Current_" + the shop type's name.
    std::string SelectedItemKey() const;

    /// Selects the item index stored in `world`'s store (0 when none), clamped into the list.
    /// Selections and purchases are stored there from then on.
    void Reset(const Engine::World& world);
    /// Selects an item, buying it first when it is neither free nor bought. False when the
    /// item is already selected or its wallet does not exist; true otherwise, also when the
    /// selection could not change (the stored index is then written again and announced).
    bool SelectItem(BaseShopItem* itemToSelect);

private:
    /// Offers extra money when a purchase falls short; the answer does not buy the item.
    static void AskForExtraMoney(Core::WalletType walletType);
    int IndexOf(const BaseShopItem* item) const;

    BaseShopItem* _selectedItem = nullptr;
    const Engine::World* _world = nullptr;  // whose store keeps the selection (set by Reset)
};

}  // namespace Lanthorn::Shop
