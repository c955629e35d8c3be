#pragma once
// An upgrade button: a click buys one step of its attribute with coins; its price text
// turns red while the coins wallet holds less than the price. It follows the wallet from
// its start hook until it is first disabled.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "kit/upgrades/UpgradeItem.h"

namespace Engine {
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {
class CoinsWallet;
}

namespace Lanthorn::UpgradeSystem {

class UpgradeUI : public Engine::Component, public Engine::IPointerClickHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Which attribute the button upgrades.
    UpgradeItemType upgradeItemType = UpgradeItemType::Speed;
    /// The price label; only its colour is set here.
    Engine::Text* text = nullptr;

    void OnPointerClick(const Engine::PointerEventData& event) override;

protected:
    void OnStart() override;
    void OnDisable() override;

private:
    void OnWalletValue(int value);

    UpgradeItem* _upgradeItem = nullptr;
    Core::CoinsWallet* _coinsWallet = nullptr;
    Engine::Subscription _walletSubscription;
};

}  // namespace Lanthorn::UpgradeSystem
