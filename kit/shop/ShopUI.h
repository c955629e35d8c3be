#pragma once
// A shop screen: one slot per item of its shop, copied from the slot template into the
// container in its start hook; the slots mark the selected item. It follows the shop's
// selection from its start hook until it is first disabled.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "kit/shop/ShopType.h"

namespace Engine {
class Node;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Shop {

class BaseShop;
class BaseShopItem;
class ShopItemUI;

class ShopUI : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Which shop the screen shows.
    ShopType shopType = ShopType::PlayerSkin;
    /// The slot template; its root carries a ShopItemUI.
    Engine::Template* shopItemUI = nullptr;
    /// Parent of the slot copies.
    Engine::Node* container = nullptr;
    /// Offset of each slot from the one before it, canvas units; (0, 0) leaves every slot
    /// where the template puts it.
    Engine::Vec2 slotSpacing{0.0f, 0.0f};
    /// Slots in a row before the next row begins (0: all in one row), and the offset of each
    /// row from the one before it.
    int slotsPerRow = 0;
    Engine::Vec2 rowSpacing{0.0f, 0.0f};

    /// Refreshes every slot.
    void Refresh();
    const std::vector<ShopItemUI*>& Slots() const { return _slots; }

protected:
    void OnStart() override;
    void OnDisable() override;

private:
    void OnSelectedItemChanged(BaseShopItem* item);

    BaseShop* _shop = nullptr;
    std::vector<ShopItemUI*> _slots;
    Engine::Subscription _selectionSubscription;
};

}  // namespace Lanthorn::Shop
