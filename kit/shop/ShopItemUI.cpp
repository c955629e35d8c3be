/*
 * Binds one shop item to one slot on the screen. SetUpItem copies the picture once, while Refresh
 * reads the selection, name and price again each time. A click changes nothing in the slot itself:
 * it goes to BaseShop::SelectItem, whose event makes ShopUI refresh its slots.
 */
#include "kit/shop/ShopItemUI.h"

#include <string>

#include "engine/core/PreferenceStore.h"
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

std::string ShopItemUI::PriceLabel(const BaseShopItem& item, const Engine::PreferenceStore& store) {
    // Tested before the buy option, so a free item whose option is None or Ads still reads
    // "owned".
    if (item.IsOpen(store)) return "owned";
    // Only wallet items are sold; any other can be had only free or already bought.
    if (item.BuyOption() != BaseShopItem::ItemBuyOption::Wallet) return "not for sale";
    return std::to_string(item.Cost()) + " coins";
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
    // Done before the item check, so a slot without an item also loses its mark while the shop has
    // a selection.
    if (selectIndicator && _baseShop) selectIndicator->SetActive(_baseShop->SelectedItem() == _shopItem);
    if (!_shopItem) return;
    if (nameText) nameText->SetText(_shopItem->AssetName());
    if (priceText) priceText->SetText(PriceLabel(*_shopItem, Engine::Prefs::Store(GetWorld())));
}

void ShopItemUI::OnPointerClick(const Engine::PointerEventData&) {
    // SelectItem refuses a null item itself, so only the shop is tested here.
    if (_baseShop) _baseShop->SelectItem(_shopItem);
}

}  // namespace Lanthorn::Shop
