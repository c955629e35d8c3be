#pragma once
#include "kit/shop/BaseShopItem.h"

namespace Engine {
class Template;
}

namespace Lanthorn::Shop {

/// A weapon for the player's character.
class PlayerWeaponItem : public BaseShopItem {
public:
    /// Object template of the weapon; optional.
    Engine::Template* weapon = nullptr;

    Engine::Template* Weapon() const { return weapon; }
    ShopType GetShopType() const override { return ShopType::PlayerWeapon; }
};

}  // namespace Lanthorn::Shop
