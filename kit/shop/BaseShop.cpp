/*
 * Keeps one selected item out of a list and stores its index in the preference store of a world. A
 * request for an open item switches to it at once. A wallet item is paid for and opened first, or
 * leads to an offer of extra money when the balance is short, which leaves the selection alone.
 * Reset has to run before SelectItem, because it supplies the world whose store both the index and
 * the purchases use.
 */
#include "kit/shop/BaseShop.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"
#include "kit/core/BaseWallet.h"
#include "kit/core/GameManager.h"
#include "kit/shop/BaseShopItem.h"

namespace Lanthorn::Shop {

namespace {

/// What the offer after a short purchase adds to the wallet.
constexpr int kExtraMoney = 20;

Core::BaseWallet* WalletOf(Core::WalletType walletType) {
    Core::GameManager* gameManager = Core::GameManager::Instance();
    return gameManager ? gameManager->GetWallet(walletType) : nullptr;
}

}  // namespace

void BaseShop::Register(Engine::TypeRegistry& registry) {
    registry.Record<BaseShop>("BaseShop").Field("shopType", &BaseShop::shopType).Field("items", &BaseShop::items);
}

std::string BaseShop::SelectedItemKey() const { return std::string("Current_") + ShopTypeName(shopType); }

void BaseShop::Reset(const Engine::World& world) {
    _world = &world;
    if (items.empty()) {
        Engine::Log::Error(std::string("Shop ") + ShopTypeName(shopType) + " has no items");
        _selectedItem = nullptr;
        return;
    }
    // The list is not empty here, so last is at least 0 and the bounds given to std::clamp are in
    // order. With three items, a stored 5 selects index 2 and a stored -1 selects index 0.
    const int last = static_cast<int>(items.size()) - 1;
    _selectedItem = items[static_cast<size_t>(std::clamp(Engine::Prefs::GetInt(world, SelectedItemKey(), 0), 0, last))];
}

bool BaseShop::SelectItem(BaseShopItem* itemToSelect) {
    if (!itemToSelect || itemToSelect == _selectedItem) return false;
    if (itemToSelect->IsOpen(Engine::Prefs::Store(_world))) {
        _selectedItem = itemToSelect;
    } else if (itemToSelect->BuyOption() == BaseShopItem::ItemBuyOption::Wallet) {
        Core::BaseWallet* wallet = WalletOf(itemToSelect->WalletType());
        if (!wallet) return false;
        // A balance equal to the price is enough: at the default cost of 20, a wallet holding 20
        // buys and one holding 19 gets the offer.
        if (wallet->CurrentValue() < itemToSelect->Cost()) {
            AskForExtraMoney(itemToSelect->WalletType());
        } else {
            wallet->Remove(itemToSelect->Cost());
            _selectedItem = itemToSelect;
            // Once the item is open, later selections take the first branch and cost nothing.
            itemToSelect->Open(Engine::Prefs::Store(_world));
        }
    }
    // None and Ads items that are not open leave the selection as it is.
    Engine::Prefs::Store(_world).SetInt(SelectedItemKey(), IndexOf(_selectedItem));
    // Raised after the purchase and the index are stored, so handlers that read price labels
    // already see the item as owned.
    ONSelectedItemChanged.Raise(_selectedItem);
    return true;
}

void BaseShop::AskForExtraMoney(Core::WalletType walletType) {
    Core::GameManager* gameManager = Core::GameManager::Instance();
    const std::string question =
        "Do you want to have extra " + std::to_string(kExtraMoney) + "? " + Core::WalletTypeName(walletType);
    // The callback captures only the wallet type, so a late answer does not depend on the shop
    // still existing.
    gameManager->Ask(question, "YES", "NO.", [walletType](bool answer) {
        // The game manager may have changed by the time of the answer: look it up again.
        Core::GameManager* answeredTo = Core::GameManager::Instance();
        if (!answeredTo) return;
        if (!answer) {
            answeredTo->Alert("No Money");
            return;
        }
        if (Core::BaseWallet* wallet = answeredTo->GetWallet(walletType)) wallet->Add(kExtraMoney);
    });
}

int BaseShop::IndexOf(const BaseShopItem* item) const {
    const auto it = std::find(items.begin(), items.end(), item);
    // An item outside the list, or a null selection, maps to 0, the same index Reset falls back
    // to.
    return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

}  // namespace Lanthorn::Shop
