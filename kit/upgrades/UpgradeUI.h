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
    /// The price label: "UPGRADE <price>", or "MAX" at the maximum; white while the coins
    /// suffice, red below the price.
    Engine::Text* text = nullptr;
    /// Optional: the current amount of the attribute out of its maximum ("30 / 100").
    Engine::Text* amountText = nullptr;

    void OnPointerClick(const Engine::PointerEventData& event) override;

protected:
    void OnStart() override;
    void OnDisable() override;

private:
    void OnWalletValue(int value);
    void ShowAmount();

    UpgradeItem* _upgradeItem = nullptr;
    Core::CoinsWallet* _coinsWallet = nullptr;
    Engine::Subscription _walletSubscription;
};

}  // namespace Lanthorn::UpgradeSystem
