/*
 * Checks upgrade items and the shop button that sells them, down to the wallet, the stored
 * preferences and the button's text. Some tests build a bare UpgradeItem and call Reset, which
 * takes the stored amount or falls back to the start amount; others use the game manager's items,
 * where StartWith has to come before any access to them. A click on the button spends the next
 * step's price, raises the item, stores the new amount under the item's type and announces it to
 * subscribers.
 */
#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/ui/Text.h"
#include "kit/upgrades/UpgradeItem.h"
#include "kit/upgrades/UpgradeSystem.h"
#include "kit/upgrades/UpgradeUI.h"
#include "tests/support/ShopWorld.h"

using namespace Lanthorn::UpgradeSystem;

namespace {

const Engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class UpgradeTest : public ShopWorld {
protected:
    UpgradeItem& Speed() { return *gm->UpgradeSystem()->GetUpgradeItem(UpgradeItemType::Speed); }
    UpgradeItem& Health() { return *gm->UpgradeSystem()->GetUpgradeItem(UpgradeItemType::Health); }

    // The template decides which item the button sells; the tests below expect clicks on it to
    // raise Speed.
    UpgradeUI& MakeButton() {
        std::string error;
        auto* t = Engine::Assets::Load<Engine::Template>("templates/shop/UpgradeButton", error);
        EXPECT_NE(t, nullptr) << error;
        Engine::SceneObject* o = world->Instantiate(*t, &TopCanvas());
        Frame();  // start hook
        return *o->GetComponent<UpgradeUI>();
    }

    /// Coins for all the steps from the start amount to the maximum.
    static int AllSteps(const UpgradeItem& item) {
        int total = 0;
        // Each pass is one purchase, dearer by one rise than the pass before. From 20 to 100 in
        // tens there are eight passes, so the total is 8 times the first price plus 28 times the
        // rise. The step amount must be above 0, or the loop would not end.
        for (int step = 0, amount = item.StartAmount(); amount < item.MAXAmount(); ++step, amount += item.UpgradeAmount())
            total += item.CostPerUpgrade() + item.CostRisePerUpgrade() * step;
        return total;
    }

    // Type, step amount and prices keep their defaults. The tests rely on the default type reading
    // the "Speed" key; other fields have to be set before Reset.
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
    // A first run only reads. With no key written, a changed start amount would still reach a
    // player who has bought nothing.
    EXPECT_FALSE(prefs->HasKey("Speed"));
    EXPECT_FALSE(prefs->HasKey("Health"));
}

TEST_F(UpgradeTest, ResetClampsOnlyTheStartAmount) {
    // Limits apply only when nothing is stored: a start of 5 becomes 10 and a start of 150 becomes
    // 100. Stored amounts are taken as they are, so 150 stays above the maximum and 0 stays below
    // the minimum.
    const struct {
        int start, min, max;
        int stored;  // -1: nothing stored
        int amount;
    } cases[] = {{20, 10, 100, -1, 20}, {5, 10, 100, -1, 10}, {150, 10, 100, -1, 100},
                 {20, 10, 100, 60, 60}, {20, 10, 100, 150, 150}, {20, 10, 100, 0, 0}};
    for (const auto& c : cases) {
        // The rows share one set of preferences. Without this, a -1 row placed after a stored one
        // would load the earlier row's amount.
        prefs->DeleteKey("Speed");
        if (c.stored >= 0) prefs->SetInt("Speed", c.stored);
        UpgradeItem item = Item(c.start, c.min, c.max);
        item.Reset(*world);
        EXPECT_EQ(item.CurrentAmount(), c.amount) << c.start << " " << c.min << " " << c.max << " " << c.stored;
    }
}

TEST_F(UpgradeTest, UpgradeStepsClampAtTheMaximumStoreAndAnnounce) {
    // Only 5 below the maximum, so a larger step has to be cut to land on 100.
    prefs->SetInt("Health", 95);
    UpgradeItem item = Item(20, 10, 100);
    item.itemType = UpgradeItemType::Health;
    item.Reset(*world);
    std::vector<int> announced;
    // Subscribed after Reset, so the list holds only what the upgrade itself announces: the
    // clamped 100, once.
    item.ONValueChanged.Subscribe([&](int v) { announced.push_back(v); });
    EXPECT_TRUE(item.CanUpgrade());
    item.Upgrade();
    EXPECT_EQ(item.CurrentAmount(), 100);
    EXPECT_EQ(prefs->GetInt("Health"), 100);
    EXPECT_FALSE(prefs->HasKey("Speed"));
    EXPECT_EQ(announced, std::vector<int>{100});
    EXPECT_FALSE(item.CanUpgrade());
}

TEST_F(UpgradeTest, ClicksBuyStepsUntilTheMaximumThenCostNothing) {
    StartWith(0);
    // The 5 spare coins must survive all eight purchases; a step charged at the wrong price would
    // leave a different balance.
    Coins().Add(AllSteps(Speed()) + 5);
    UpgradeUI& button = MakeButton();
    std::vector<int> announced;
    Speed().ONValueChanged.Subscribe([&](int v) { announced.push_back(v); });
    for (int i = 0; i < 8; ++i) button.OnPointerClick({});
    EXPECT_EQ(announced, (std::vector<int>{30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(Coins().CurrentValue(), 5);
    EXPECT_EQ(prefs->GetInt("Speed"), 100);
    // The ninth click finds the item at its maximum and must end before the wallet is touched or
    // the alert for too few coins is raised.
    button.OnPointerClick({});
    EXPECT_EQ(Coins().CurrentValue(), 5);
    EXPECT_EQ(announced.size(), 8u);
    EXPECT_FALSE(Alerting());
    EXPECT_EQ(Health().CurrentAmount(), 20);

    // Speed gets its 100 back from the stored key, while Health, which was not bought, is at its
    // start amount again.
    Restart();
    EXPECT_EQ(Speed().CurrentAmount(), 100);
    EXPECT_EQ(Health().CurrentAmount(), 20);
}

TEST_F(UpgradeTest, TooFewCoinsAlertsAndChangesNothing) {
    StartWith(4);
    UpgradeUI& button = MakeButton();
    // Goes through the UI system instead of calling OnPointerClick, so the button must also be
    // reachable on its canvas.
    EXPECT_TRUE(ui->Click(button.Object()));
    EXPECT_TRUE(Alerting());
    EXPECT_EQ(AlertText(), "No Money ");
    EXPECT_EQ(Speed().CurrentAmount(), 20);
    EXPECT_EQ(Coins().CurrentValue(), 4);
    EXPECT_FALSE(prefs->HasKey("Speed"));
}

// The text reads the next step's price; it turns red below it, also when the step just
// bought made the next one dearer, and white again when the coins reach it.
TEST_F(UpgradeTest, PriceTextTurnsRedBelowThePriceAndWhiteAgain) {
    StartWith(0);
    const int first = Speed().NextCost(), second = first + Speed().CostRisePerUpgrade();
    // One coin short of two steps. With prices 60 and 90 that is 149: the first purchase leaves
    // 89, which is red against 90, and a single coin more turns the text white.
    Coins().Add(first + second - 1);
    UpgradeUI& button = MakeButton();
    EXPECT_EQ(button.text->GetColor(), kWhite);
    EXPECT_EQ(button.text->GetText(), "UPGRADE " + std::to_string(first));
    button.OnPointerClick({});
    EXPECT_EQ(Coins().CurrentValue(), second - 1);
    EXPECT_EQ(button.text->GetText(), "UPGRADE " + std::to_string(second));
    EXPECT_EQ(button.text->GetColor(), kRed);
    // No click follows, so the colour has to change from the wallet's own notification.
    Coins().Add(1);
    EXPECT_EQ(button.text->GetColor(), kWhite);
}

// The price of a step: the first price plus the rise for every step taken from the start
// amount; never below the first price under the start, never below 0 or past the largest int.
TEST_F(UpgradeTest, EachStepCostsTheFirstPricePlusTheRisePerStepTaken) {
    // Steps are counted from 20 in tens and rounded down: 90 is seven steps, 60 + 7 * 30 = 270,
    // and 35 is one whole step, 90. With a rise of -30 the sum at 90 is -150 and is raised to 0;
    // the last row exceeds an int and is held at its largest value.
    const struct {
        int cost, rise, stored;  // stored -1: nothing stored
        int price;
    } cases[] = {{60, 30, -1, 60},  {60, 30, 30, 90},   {60, 30, 90, 270}, {60, 30, 35, 90},
                 {60, 30, 10, 60},  {5, 0, 90, 5},      {60, -30, 90, 0},  {60, 1000000000, 2000000000, 2147483647}};
    for (const auto& c : cases) {
        prefs->DeleteKey("Speed");
        if (c.stored >= 0) prefs->SetInt("Speed", c.stored);
        UpgradeItem item = Item(20, 10, 100);
        item.costPerUpgrade = c.cost;
        item.costRisePerUpgrade = c.rise;
        item.Reset(*world);
        EXPECT_EQ(item.NextCost(), c.price) << c.cost << " + " << c.rise << " at " << c.stored;
    }
}

// The shipped upgrades cost more as they rise.
TEST_F(UpgradeTest, ShippedStepsCostMoreAsTheyRise) {
    StartWith(0);
    for (UpgradeItem* item : {&Speed(), &Health()}) {
        EXPECT_GT(item->CostRisePerUpgrade(), 0);
        int last = 0;
        // Exactly the price of this item's whole climb, so the wallet must be back at 0 before the
        // next item starts.
        Coins().Add(AllSteps(*item));
        while (item->CanUpgrade()) {
            EXPECT_GT(item->NextCost(), last);
            last = item->NextCost();
            // Upgrade takes no coins, so the caller pays. The price is read before the upgrade,
            // because afterwards NextCost refers to the following step.
            Coins().Remove(last);
            item->Upgrade();
        }
        EXPECT_EQ(Coins().CurrentValue(), 0);
    }
}

TEST_F(UpgradeTest, AButtonShownAgainNoLongerFollowsTheWallet) {
    StartWith(3);
    UpgradeUI& button = MakeButton();
    EXPECT_EQ(button.text->GetColor(), kRed);
    button.Object().SetActive(false);
    button.Object().SetActive(true);
    Frame();
    // The wallet grows from 3 to 13 coins, but hiding the button ended its link to the wallet and
    // showing it again does not restore it, so the old colour stays.
    Coins().Add(10);
    EXPECT_EQ(button.text->GetColor(), kRed);
}

}  // namespace
