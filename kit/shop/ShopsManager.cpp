#include "kit/shop/ShopsManager.h"

#include "engine/core/TypeRegistry.h"
#include "kit/core/BaseGameManager.h"
#include "kit/shop/BaseShopItem.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/shop/ShopUI.h"

namespace Lanthorn::Shop {

void ShopsManager::Register(Engine::TypeRegistry& registry) {
    BaseShopItem::Register(registry);
    BaseShop::Register(registry);
    registry.Component<ShopsManager>("ShopsManager").Field("shops", &ShopsManager::shops);
    // The game manager's reference is read here, where the type is known: the kit's core
    // does not include the shop.
    registry.Component<Core::BaseGameManager>("BaseGameManager").Field("shopsManager", &Core::BaseGameManager::shopsManager);
    ShopUI::Register(registry);
    ShopItemUI::Register(registry);
}

void ShopsManager::OnCreate() {
    for (BaseShop& shop : shops) {
        // One shop per type: the first one wins.
        _shops.emplace(shop.GetShopType(), &shop);
        shop.Reset(GetWorld());
    }
}

BaseShop* ShopsManager::GetShop(ShopType shopType) {
    const auto it = _shops.find(shopType);
    return it == _shops.end() ? nullptr : it->second;
}

}  // namespace Lanthorn::Shop
