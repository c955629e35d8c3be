#pragma once
// One item of a shop, a data asset filled in by the authors (assets/templates/shop/items):
// free, already bought, or bought from a wallet on first selection. Its bought state is
// stored under the shop type's name followed by the asset's own name ("PlayerSkinPurple").
//
//   {"type": "PlayerSkinShopItem", "cost": 20, "buyOption": "Wallet", "walletType": "Coins",
//    "itemImage": {"shape": "Circle", "color": [0.9, 0.2, 0.2]}, "skinColor": [0.9, 0.2, 0.2]}
#include <memory>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "kit/core/WalletType.h"
#include "kit/shop/ShopType.h"

namespace Engine {
class PreferenceStore;
class TypeRegistry;
}

namespace Lanthorn::Shop {

/// The picture shown in an item's slot: a shape in a colour.
struct ItemPicture {
    Engine::ImageShape shape = Engine::ImageShape::RoundedRect;
    Engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// A cell picture drawn instead of the shape; optional.
    Engine::Picture* picture = nullptr;
};

class BaseShopItem : public Engine::Asset {
public:
    /// How an item that is neither free nor bought can be had; only Wallet buys it.
    enum class ItemBuyOption : int32_t { None = 0, Ads = 1, Wallet = 2 };

    /// Registers the item records and enumerations and the loader of item assets.
    static void Register(Engine::TypeRegistry& registry);
    /// Reads an item asset from JSON text; nullptr with "file:line: reason" in `error`.
    static std::unique_ptr<BaseShopItem> FromText(const std::string& text, const std::string& fileName,
                                                  std::string& error);

    ItemPicture itemImage;
    /// Price in the item's wallet.
    int cost = 20;
    /// Free items count as bought.
    bool isFree = false;
    ItemBuyOption buyOption = ItemBuyOption::Wallet;
    /// Which wallet pays.
    Core::WalletType walletType = Core::WalletType::Coins;

    const ItemPicture& ItemImage() const { return itemImage; }
    int Cost() const { return cost; }
    bool IsFree() const { return isFree; }
    ItemBuyOption BuyOption() const { return buyOption; }
    Core::WalletType WalletType() const { return walletType; }

    virtual ShopType GetShopType() const = 0;
    /// The asset's own name: the last part of its asset name ("Purple" for "templates/shop/items/Purple").
    std::string AssetName() const;
    /// The shop type's name followed by the asset name: the item's stored key.
    std::string GetItemFullName() const;

    // An item is an asset, shared by every world: the caller names the store (that of its
    // world, Prefs::Store(GetWorld())).
    /// True when the item is free or its key holds 1 in `store`.
    bool IsOpen(const Engine::PreferenceStore& store) const;
    /// Marks the item bought (1 under its key).
    void Open(Engine::PreferenceStore& store);
    /// Marks the item not bought (0 under its key).
    void Close(Engine::PreferenceStore& store);
};

}  // namespace Lanthorn::Shop
