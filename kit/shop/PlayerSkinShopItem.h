#pragma once
#include "kit/shop/BaseShopItem.h"

namespace Lanthorn::Shop {

/// A colour for the player's character.
class PlayerSkinShopItem : public BaseShopItem {
public:
    Engine::Color skinColor{1.0f, 1.0f, 1.0f, 1.0f};

    const Engine::Color& SkinColor() const { return skinColor; }
    ShopType GetShopType() const override { return ShopType::PlayerSkin; }
};

}  // namespace Lanthorn::Shop
