#pragma once
// One slot of a shop screen: the item's picture and a mark shown while the item is the
// shop's selection. A click asks the shop to select the item.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class Image;
class PreferenceStore;
class SceneObject;
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Shop {

class BaseShop;
class BaseShopItem;
class ShopUI;

class ShopItemUI : public Engine::Component, public Engine::IPointerClickHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Shows the item's picture.
    Engine::Image* image = nullptr;
    /// Visible while the slot's item is selected.
    Engine::SceneObject* selectIndicator = nullptr;
    /// Optional labels: the item's name, and its price label (PriceLabel).
    Engine::Text* nameText = nullptr;
    Engine::Text* priceText = nullptr;

    BaseShopItem* ShopItem() const { return _shopItem; }
    /// "owned" once bought in `store` (or free), "not for sale" for an item the wallet cannot
    /// buy, otherwise "<cost> coins".
    static std::string PriceLabel(const BaseShopItem& item, const Engine::PreferenceStore& store);

    /// Takes the slot's screen, shop and item, shows the picture and refreshes.
    void SetUpItem(ShopUI* shopUI, BaseShop* baseShop, BaseShopItem* item);
    /// Shows the mark exactly when the shop's selected item is this slot's item.
    void Refresh();

    void OnPointerClick(const Engine::PointerEventData& event) override;

private:
    BaseShopItem* _shopItem = nullptr;
    BaseShop* _baseShop = nullptr;
    ShopUI* _shopUI = nullptr;
};

}  // namespace Lanthorn::Shop
