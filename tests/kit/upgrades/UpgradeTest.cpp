#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/ui/Text.h"
#include "kit/upgrades/UpgradeItem.h"
#include "kit/upgrades/UpgradeSystem.h"
#include "kit/upgrades/UpgradeUI.h"
#include "tests/support/ShopWorld.h"

using namespace Lanthorn::UpgradeSystem;
using Engine::Prefs::GetInt;
using Engine::Prefs::HasKey;

namespace {

const Engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class UpgradeTest : public ShopWorld {
protected:
    UpgradeItem& Speed() { return *gm->UpgradeSystem()->GetUpgradeItem(UpgradeItemType::Speed); }
    UpgradeItem& Health() { return *gm->UpgradeSystem()->GetUpgradeItem(UpgradeItemType::Health); }

    UpgradeUI& MakeButton() {
        std::string error;
        auto* t = Engine::Assets::Load<Engine::Template>("templates/shop/UpgradeButton", error);
        EXPECT_NE(t, nullptr) << error;
        Engine::SceneObject* o = world->Instantiate(*t, &TopCanvas());
        Frame();  // start hook
        return *o->GetComponent<UpgradeUI>();
    }

    static UpgradeItem Item(int start, int min, int max) {
        UpgradeItem item;
        item.startAmount = start;
        item.minAmount = min;
        item.maxAmount = max;
        return item;
    }
};

TEST_F(UpgradeTest, FirstRunAmountsAreTheStartAmountsWithoutAnyStoredKey) {
    StartWith(20);
    EXPECT_EQ(Speed().CurrentAmount(), 20);
    EXPECT_EQ(Health().CurrentAmount(), 20);
    EXPECT_EQ(Speed().ItemType(), UpgradeItemType::Speed);
    EXPECT_FALSE(HasKey("Speed"));
    EXPECT_FALSE(HasKey("Health"));
}

TEST_F(UpgradeTest, ResetClampsOnlyTheStartAmount) {
    const struct {
        int start, min, max;
        int stored;  // -1: nothing stored
        int amount;
    } cases[] = {{20, 10, 100, -1, 20}, {5, 10, 100, -1, 10}, {150, 10, 100, -1, 100},
                 {20, 10, 100, 60, 60}, {20, 10, 100, 150, 150}, {20, 10, 100, 0, 0}};
    for (const auto& c : cases) {
        prefs->DeleteKey("Speed");
        if (c.stored >= 0) Engine::Prefs::SetInt("Speed", c.stored);
        UpgradeItem item = Item(c.start, c.min, c.max);
        item.Reset();
        EXPECT_EQ(item.CurrentAmount(), c.amount) << c.start << " " << c.min << " " << c.max << " " << c.stored;
    }
}

TEST_F(UpgradeTest, UpgradeStepsClampAtTheMaximumStoreAndAnnounce) {
    Engine::Prefs::SetInt("Health", 95);
    UpgradeItem item = Item(20, 10, 100);
    item.itemType = UpgradeItemType::Health;
    item.Reset();
    std::vector<int> announced;
    item.ONValueChanged.Subscribe([&](int v) { announced.push_back(v); });
    EXPECT_TRUE(item.CanUpgrade());
    item.Upgrade();
    EXPECT_EQ(item.CurrentAmount(), 100);
    EXPECT_EQ(GetInt("Health"), 100);
    EXPECT_FALSE(HasKey("Speed"));
    EXPECT_EQ(announced, std::vector<int>{100});
    EXPECT_FALSE(item.CanUpgrade());
}

TEST_F(UpgradeTest, ClicksBuyStepsUntilTheMaximumThenCostNothing) {
    StartWith(45);
    UpgradeUI& button = MakeButton();
    std::vector<int> announced;
    Speed().ONValueChanged.Subscribe([&](int v) { announced.push_back(v); });
    for (int i = 0; i < 8; ++i) button.OnPointerClick({});
    EXPECT_EQ(announced, (std::vector<int>{30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(Coins().CurrentValue(), 5);
    EXPECT_EQ(GetInt("Speed"), 100);
    button.OnPointerClick({});
    EXPECT_EQ(Coins().CurrentValue(), 5);
    EXPECT_EQ(announced.size(), 8u);
    EXPECT_FALSE(Alerting());
    EXPECT_EQ(Health().CurrentAmount(), 20);

    Restart();
    EXPECT_EQ(Speed().CurrentAmount(), 100);
    EXPECT_EQ(Health().CurrentAmount(), 20);
}

TEST_F(UpgradeTest, TooFewCoinsAlertsAndChangesNothing) {
    StartWith(4);
    UpgradeUI& button = MakeButton();
    EXPECT_TRUE(ui->Click(button.Object()));
    EXPECT_TRUE(Alerting());
    EXPECT_EQ(AlertText(), "No Money ");
    EXPECT_EQ(Speed().CurrentAmount(), 20);
    EXPECT_EQ(Coins().CurrentValue(), 4);
    EXPECT_FALSE(HasKey("Speed"));
}

TEST_F(UpgradeTest, PriceTextTurnsRedBelowThePriceAndWhiteAgain) {
    StartWith(9);
    UpgradeUI& button = MakeButton();
    EXPECT_EQ(button.text->GetColor(), kWhite);
    button.OnPointerClick({});
    EXPECT_EQ(Coins().CurrentValue(), 4);
    EXPECT_EQ(button.text->GetColor(), kRed);
    Coins().Add(1);
    EXPECT_EQ(button.text->GetColor(), kWhite);
}

TEST_F(UpgradeTest, AButtonShownAgainNoLongerFollowsTheWallet) {
    StartWith(3);
    UpgradeUI& button = MakeButton();
    EXPECT_EQ(button.text->GetColor(), kRed);
    button.Object().SetActive(false);
    button.Object().SetActive(true);
    Frame();
    Coins().Add(10);
    EXPECT_EQ(button.text->GetColor(), kRed);
}

}  // namespace
