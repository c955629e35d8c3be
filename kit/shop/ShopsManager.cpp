#include "kit/shop/ShopsManager.h"

#include "engine/core/TypeRegistry.h"
#include "kit/shop/BaseShopItem.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/shop/ShopUI.h"

namespace Lanthorn::Shop {

void ShopsManager::Register(Engine::TypeRegistry& registry) {
    BaseShopItem::Register(registry);
    BaseShop::Register(registry);
    registry.Component<ShopsManager>("ShopsManager").Field("shops", &ShopsManager::shops);
    ShopUI::Register(registry);
    ShopItemUI::Register(registry);
}

void ShopsManager::OnCreate() {
    for (BaseShop& shop : shops) {
        // One shop per type: the first one wins.
        _shops.emplace(shop.GetShopType(), &shop);
        shop.Reset();
    }
}

BaseShop* ShopsManager::GetShop(ShopType shopType) {
    const auto it = _shops.find(shopType);
    return it == _shops.end() ? nullptr : it->second;
}

}  // namespace Lanthorn::Shop
