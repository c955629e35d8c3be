/*
 * Sells steps of one UpgradeItem for coins and keeps the button's labels in line with both.
 * OnStart finds the item and the wallet through the game manager; wallet changes then run
 * OnWalletValue, which rewrites the labels and recolours the price. A click checks the maximum,
 * then the balance, then pays, upgrades and repaints.
 */
#include "kit/upgrades/UpgradeUI.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/upgrades/UpgradeSystem.h"

namespace Lanthorn::UpgradeSystem {

void UpgradeUI::Register(Engine::TypeRegistry& registry) {
    registry.Component<UpgradeUI>("UpgradeUI")
        .Field("upgradeItemType", &UpgradeUI::upgradeItemType)
        .Field("text", &UpgradeUI::text)
        .Field("amountText", &UpgradeUI::amountText);
}

void UpgradeUI::OnStart() {
    Core::GameManager* gameManager = GetWorld().Service<Core::GameManager>();
    UpgradeSystem* system = gameManager ? gameManager->UpgradeSystem() : nullptr;
    _upgradeItem = system ? system->GetUpgradeItem(upgradeItemType) : nullptr;
    // A missing item is logged but does not stop the hook; later wallet events and clicks then
    // return early, and the labels keep their scene text.
    if (!_upgradeItem)
        Engine::Log::Error(Object().Path() + ": UpgradeUI finds no upgrade item " +
                           UpgradeItemTypeName(upgradeItemType));
    _coinsWallet = gameManager ? gameManager->CoinsWallet() : nullptr;
    if (!_coinsWallet) return;
    // Subscribed only at start and dropped on disable: shown again, the colour no longer follows the wallet.
    _walletSubscription = _coinsWallet->ONValue.Connect(this, &UpgradeUI::OnWalletValue);
    // Paints the labels once now, since the subscription only reports later changes.
    OnWalletValue(_coinsWallet->CurrentValue());
}

void UpgradeUI::OnDisable() {
    _walletSubscription.Reset();
}

// For an amount of 30 out of 100 and a next price of 10 this shows "30 / 100" and "UPGRADE 10".
void UpgradeUI::ShowAmount() {
    if (!_upgradeItem) return;
    if (amountText)
        amountText->SetText(std::to_string(_upgradeItem->CurrentAmount()) + " / " + std::to_string(_upgradeItem->MAXAmount()));
    if (text)
        text->SetText(_upgradeItem->CanUpgrade() ? "UPGRADE " + std::to_string(_upgradeItem->NextCost()) : "MAX");
}

void UpgradeUI::OnWalletValue(int value) {
    ShowAmount();
    if (!text || !_upgradeItem) return;
    // Coins equal to the price are enough, so the text turns red only strictly below it.
    const bool belowPrice = value < _upgradeItem->NextCost();
    text->SetColor(belowPrice ? Engine::Color(1.0f, 0.0f, 0.0f, 1.0f) : Engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void UpgradeUI::OnPointerClick(const Engine::PointerEventData&) {
    if (!_upgradeItem || !_coinsWallet) return;
    if (_upgradeItem->CurrentAmount() >= _upgradeItem->MAXAmount()) return;
    if (!_coinsWallet->HasValue(_upgradeItem->NextCost())) {
        if (Core::GameManager* gameManager = GetWorld().Service<Core::GameManager>()) gameManager->Alert("No Money ");
        return;
    }
    // Payment has to come before Upgrade, because NextCost depends on the current amount. With a
    // base cost of 5 rising by 5, the first step costs 5, but asking after the upgrade would
    // charge 10. The button does not listen to the item's ONValueChanged, hence the direct repaint
    // afterwards.
    _coinsWallet->Remove(_upgradeItem->NextCost());
    _upgradeItem->Upgrade();
    // The next step may cost more: text and colour for its price.
    OnWalletValue(_coinsWallet->CurrentValue());
}

}  // namespace Lanthorn::UpgradeSystem
