#include "kit/shop/ShopItemUI.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "engine/ui/Image.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/BaseShopItem.h"

namespace Lanthorn::Shop {

void ShopItemUI::Register(Engine::TypeRegistry& registry) {
    registry.Component<ShopItemUI>("ShopItemUI")
        .Field("image", &ShopItemUI::image)
        .Field("selectIndicator", &ShopItemUI::selectIndicator)
        .Field("nameText", &ShopItemUI::nameText)
        .Field("priceText", &ShopItemUI::priceText);
}

void ShopItemUI::SetUpItem(ShopUI* shopUI, BaseShop* baseShop, BaseShopItem* item) {
    _shopUI = shopUI;
    _baseShop = baseShop;
    _shopItem = item;
    if (image && item) {
        image->shape = item->ItemImage().shape;
        image->SetColor(item->ItemImage().color);
        image->picture = item->ItemImage().picture;
    }
    Refresh();
}

void ShopItemUI::Refresh() {
    if (selectIndicator && _baseShop) selectIndicator->SetActive(_baseShop->SelectedItem() == _shopItem);
    if (!_shopItem) return;
    if (nameText) nameText->SetText(_shopItem->AssetName());
    if (priceText) priceText->SetText(_shopItem->IsOpen() ? "owned" : std::to_string(_shopItem->Cost()) + " coins");
}

void ShopItemUI::OnPointerClick(const Engine::PointerEventData&) {
    if (_baseShop) _baseShop->SelectItem(_shopItem);
}

}  // namespace Lanthorn::Shop
