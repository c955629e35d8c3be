/*
 * Builds a shop screen by copying a slot template once for each item, and keeps the slots in step
 * with the selection. OnStart finds the shop through the world's game manager, subscribes to its
 * selection event and lays out the copies. From then on each event refreshes all slots, so the old
 * mark goes out as the new one appears.
 */
#include "kit/shop/ShopUI.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "kit/core/GameManager.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/shop/ShopsManager.h"

namespace Lanthorn::Shop {

void ShopUI::Register(Engine::TypeRegistry& registry) {
    registry.Component<ShopUI>("ShopUI")
        .Field("shopType", &ShopUI::shopType)
        .Field("shopItemUI", &ShopUI::shopItemUI)
        .Field("container", &ShopUI::container)
        .Field("slotSpacing", &ShopUI::slotSpacing)
        .Field("slotsPerRow", &ShopUI::slotsPerRow)
        .Field("rowSpacing", &ShopUI::rowSpacing);
}

void ShopUI::OnStart() {
    Core::GameManager* gameManager = GetWorld().Service<Core::GameManager>();
    ShopsManager* shops = gameManager ? gameManager->ShopsManager() : nullptr;
    // GetShop finds only shops that ShopsManager::OnCreate has entered, so that hook must have run
    // by now. The pointer leads into the manager's own vector of shops.
    _shop = shops ? shops->GetShop(shopType) : nullptr;
    if (!_shop) {
        Engine::Log::Error(Object().Path() + ": ShopUI finds no shop of type " + ShopTypeName(shopType));
        return;
    }
    if (!shopItemUI) {
        Engine::Log::Error(Object().Path() + ": ShopUI has no slot template");
        return;
    }
    // Subscribed only at start and dropped on disable: shown again, the marks no longer follow selections.
    _selectionSubscription = _shop->ONSelectedItemChanged.Connect(this, &ShopUI::OnSelectedItemChanged);
    for (BaseShopItem* item : _shop->Items()) {
        Engine::SceneObject* copy = GetWorld().Instantiate(*shopItemUI, container);
        ShopItemUI* slot = copy ? copy->GetComponent<ShopItemUI>() : nullptr;
        if (!slot) {
            Engine::Log::Error(Object().Path() + ": the slot template " + shopItemUI->Name() + " has no ShopItemUI");
            // Every copy comes from the same template, so the loop stops here instead of logging
            // the same error for each item.
            return;
        }
        if (auto* rect = copy->GetComponent<Engine::RectTransform>()) {
            // The slot is added to _slots only at the end of the pass, so the size is the
            // zero-based index of this slot.
            const int index = static_cast<int>(_slots.size());
            const int column = slotsPerRow > 0 ? index % slotsPerRow : index;
            const int row = slotsPerRow > 0 ? index / slotsPerRow : 0;
            // Added to the template's own position, so the first slot stays where the template
            // puts it. With slotsPerRow 3, index 4 gives column 1 and row 1: one slotSpacing plus
            // one rowSpacing.
            rect->anchoredPosition += slotSpacing * static_cast<float>(column) + rowSpacing * static_cast<float>(row);
        }
        // This also refreshes the slot, so the stored selection is marked without waiting for an
        // event.
        slot->SetUpItem(this, _shop, item);
        _slots.push_back(slot);
    }
}

void ShopUI::OnDisable() {
    _selectionSubscription.Reset();
}

void ShopUI::Refresh() {
    for (ShopItemUI* slot : _slots) slot->Refresh();
}

void ShopUI::OnSelectedItemChanged(BaseShopItem*) { Refresh(); }

}  // namespace Lanthorn::Shop
