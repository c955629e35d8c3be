// The shop on the real menu, worked from the keyboard: slots name their item and show its
// price or "owned", upgrade buttons their amount and price; what was bought shows on the
// player in the next match (skin colour, speed, hit points).
#include <cmath>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/match/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/ui/Menu.h"
#include "kit/upgrades/UpgradeItem.h"
#include "kit/upgrades/UpgradeSystem.h"
#include "kit/upgrades/UpgradeUI.h"
#include "kit/ui/MenuManager.h"
#include "tests/app/GameSession.h"

namespace {

using Engine::Key;
using Lanthorn::Core::GameManager;
using Lanthorn::UI::MenuName;

class ShopChoicesTest : public GameSession {
protected:
    /// Tabs until `pick` is focused (at most 12 steps), then presses Enter.
    template <class F>
    void TabToAndPress(F pick) {
        Engine::UISystem& ui = platform->UI();
        for (int i = 0; i < 12 && !(ui.Focused() && pick(*ui.Focused())); ++i) Tap(Key::Tab);
        ASSERT_TRUE(ui.Focused() && pick(*ui.Focused())) << "Tab reaches it";
        Tap(Key::Enter);
        for (int i = 0; i < 20; ++i) Frame();
    }
    static std::string TextOf(Engine::SceneObject& slot, const char* child) {
        Engine::Node* n = slot.GetNode().Find(child);
        auto* t = n ? n->Object().GetComponent<Engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

TEST_F(ShopChoicesTest, ASkinAndUpgradesBoughtFromTheKeyboardShowOnThePlayer) {
    ASSERT_TRUE(FramesUntil([&] { return GameManager::Instance() && platform->UI().Focused(); }, 15.0));
    Lanthorn::UpgradeSystem::UpgradeSystem* upgrades = GameManager::Instance()->UpgradeSystem();
    ASSERT_NE(upgrades, nullptr);
    const Lanthorn::UpgradeSystem::UpgradeItem& speedItem = *upgrades->GetUpgradeItem(Lanthorn::UpgradeSystem::UpgradeItemType::Speed);
    const Lanthorn::UpgradeSystem::UpgradeItem& healthItem = *upgrades->GetUpgradeItem(Lanthorn::UpgradeSystem::UpgradeItemType::Health);
    // Two speed steps, the second dearer than the first.
    const int twoSteps = 2 * speedItem.CostPerUpgrade() + speedItem.CostRisePerUpgrade();
    auto named = [](const char* name) { return [name](Engine::SceneObject& o) { return o.Name() == name; }; };
    TabToAndPress(named("ShopButton"));
    ASSERT_TRUE(MenuOpen(MenuName::Shops));

    std::vector<Lanthorn::Shop::ShopItemUI*> slots = world->FindComponents<Lanthorn::Shop::ShopItemUI>();
    ASSERT_GE(slots.size(), 2u);
    Lanthorn::Shop::ShopItemUI* purple = nullptr;
    // Every slot a player can tap reads what it takes: owned, its price in coins (the coins
    // wallet sells it), or not for sale.
    for (auto* slot : slots) {
        ASSERT_NE(slot->ShopItem(), nullptr);
        const Lanthorn::Shop::BaseShopItem& item = *slot->ShopItem();
        EXPECT_EQ(TextOf(slot->Object(), "Name"), item.AssetName());
        const bool sold = item.BuyOption() == Lanthorn::Shop::BaseShopItem::ItemBuyOption::Wallet &&
                          item.WalletType() == Lanthorn::Core::WalletType::Coins;
        const std::string price =
            item.IsOpen(*prefs) ? "owned" : sold ? std::to_string(item.Cost()) + " coins" : "not for sale";
        EXPECT_EQ(TextOf(slot->Object(), "Price"), price) << item.AssetName();
        if (item.AssetName() == "Purple") purple = slot;
    }
    ASSERT_NE(purple, nullptr);
    GameManager::Instance()->CoinsWallet()->Add(purple->ShopItem()->Cost() + twoSteps);
    TabToAndPress([&](Engine::SceneObject& o) { return &o == &purple->Object(); });
    EXPECT_EQ(TextOf(purple->Object(), "Price"), "owned");
    EXPECT_TRUE(purple->selectIndicator && purple->selectIndicator->ActiveSelf());

    TabToAndPress(named("SpeedUpgrade"));
    Tap(Key::Enter);
    for (int i = 0; i < 20; ++i) Frame();
    for (auto* button : world->FindComponents<Lanthorn::UpgradeSystem::UpgradeUI>()) {
        const bool speed = button->upgradeItemType == Lanthorn::UpgradeSystem::UpgradeItemType::Speed;
        ASSERT_NE(button->amountText, nullptr);
        EXPECT_EQ(button->amountText->text, speed ? "40 / 100" : "20 / 100");
        EXPECT_EQ(button->text->text, "UPGRADE " + std::to_string((speed ? speedItem : healthItem).NextCost()));
    }
    EXPECT_EQ(GameManager::Instance()->CoinsWallet()->CurrentValue(), 20);
    EXPECT_EQ(speedItem.NextCost(), speedItem.CostPerUpgrade() + 2 * speedItem.CostRisePerUpgrade());

    // Escape closes the shop; START begins a match with the choices on the player.
    Tap(Key::Escape);
    EXPECT_FALSE(MenuOpen(MenuName::Shops));
    TabToAndPress(named("StartButton"));
    ASSERT_TRUE(FramesUntil(
        [&] {
            auto* level = Skirmora::Core::LevelManager::Instance();
            return level && level->Player() && level->Player()->IsActive();
        },
        10.0));
    auto* player =
        static_cast<Skirmora::GamePlay::PlayerController*>(Skirmora::Core::LevelManager::Instance()->Player());
    ASSERT_NE(player->skinRenderer, nullptr);
    const auto* skin = dynamic_cast<const Lanthorn::Shop::PlayerSkinShopItem*>(purple->ShopItem());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(player->skinRenderer->color, skin->SkinColor());
    // Speed 40 between the start 20 and the maximum 100: a quarter of the way, +5 %; health
    // not upgraded: 100 as before.
    EXPECT_NEAR(player->CurrentSpeed(), 5.0f * 1.05f, 1e-3f);
    EXPECT_EQ(player->CurrentHealth(), 100);
}

TEST(UpgradeFactorTest, FromNothingAtTheStartAmountToAFifthMoreAtTheMaximum) {
    using Skirmora::GamePlay::PlayerController;
    struct Case {
        int amount, start, max;
        float factor;
    } cases[] = {{20, 20, 100, 1.0f}, {100, 20, 100, 1.2f}, {60, 20, 100, 1.1f},
                 {500, 20, 100, 1.2f}, {10, 20, 100, 1.0f}, {5, 5, 5, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(PlayerController::UpgradeFactor(c.amount, c.start, c.max), c.factor, 1e-5f) << c.amount;
}

}  // namespace
