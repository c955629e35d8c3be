#pragma once
// The game's shops, handed out by the game manager. Each shop loads its stored selection
// when the manager is created.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/ShopType.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Shop {

class ShopsManager : public Engine::Component {
public:
    /// Registers the shop types, the shops manager and the shop screens.
    static void Register(Engine::TypeRegistry& registry);

    /// One shop per type, set in the scene.
    std::vector<BaseShop> shops;

    /// The shop of that type, or nullptr.
    BaseShop* GetShop(ShopType shopType);

protected:
    void OnCreate() override;

private:
    std::map<ShopType, BaseShop*> _shops;
};

}  // namespace Lanthorn::Shop
