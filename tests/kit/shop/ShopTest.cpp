/*
 * Checks the shops from the stored keys up to the screen that the player taps. SelectItem is the
 * centre: it selects an item already owned, buys one the wallet can pay for, or offers extra
 * money, and then stores and announces the selection. Ownership is kept under the item's full name
 * and the selection as an index under the shop's key, so the tests compare preferences, balance
 * and announcements together. The screen tests add the slots, which show their mark through the
 * shop's announcement.
 */
#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/BaseShopItem.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/shop/ShopUI.h"
#include "kit/shop/ShopsManager.h"
#include "tests/support/ShopWorld.h"

using namespace Lanthorn::Shop;

namespace {

// StartWith has to run before the other helpers, which reach the shops through gm.
class ShopTest : public ShopWorld {
protected:
    BaseShop& Skins() { return *gm->ShopsManager()->GetShop(ShopType::PlayerSkin); }
    BaseShop& Weapons() { return *gm->ShopsManager()->GetShop(ShopType::PlayerWeapon); }

    /// The shop's item whose asset is named `name`.
    static BaseShopItem* Item(BaseShop& shop, const std::string& name) {
        for (BaseShopItem* item : shop.Items())
            if (item->AssetName() == name) return item;
        // This records a failure without ending the test, so the caller goes on with a null item.
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }

    /// The price of the purple skin, the item these tests buy.
    int PurplePrice() { return Item(Skins(), "Purple")->Cost(); }

    /// Names of the items announced by the shop from now on.
    std::vector<std::string>& Follow(BaseShop& shop) {
        // All followed shops write into the same list. The handler captures the fixture, which
        // must outlive every shop it follows.
        shop.ONSelectedItemChanged.Subscribe([this](BaseShopItem* item) { announced.push_back(item->AssetName()); });
        return announced;
    }

    std::vector<std::string> announced;
};

TEST_F(ShopTest, FirstRunSelectsTheFirstItemOfEveryShopWithoutStoringIt) {
    StartWith(20);
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "White");
    EXPECT_EQ(Weapons().SelectedItem()->AssetName(), "Rifle");
    EXPECT_GE(Skins().Items().size(), 8u);
    // The first item is selected by default only in memory; the key appears once SelectItem stores
    // a selection.
    EXPECT_FALSE(prefs->HasKey("Current_PlayerSkin"));
    EXPECT_FALSE(prefs->HasKey("Current_PlayerWeapon"));
    EXPECT_EQ(gm->ShopsManager()->GetShop(ShopType::PlayerSkin)->GetShopType(), ShopType::PlayerSkin);
}

TEST_F(ShopTest, StoredKeysAreTheShopTypeNamesAndItemAssetNames) {
    StartWith(20);
    EXPECT_EQ(Skins().SelectedItemKey(), "Current_PlayerSkin");
    EXPECT_EQ(Weapons().SelectedItemKey(), "Current_PlayerWeapon");
    BaseShopItem* purple = Item(Skins(), "Purple");
    EXPECT_EQ(purple->GetItemFullName(), "PlayerSkinPurple");
    EXPECT_EQ(Item(Weapons(), "Shotgun")->GetItemFullName(), "PlayerWeaponShotgun");
    EXPECT_FALSE(purple->IsOpen(*prefs));
    purple->Open(*prefs);
    EXPECT_EQ(prefs->GetInt("PlayerSkinPurple", -1), 1);
    EXPECT_TRUE(purple->IsOpen(*prefs));
    // Closing writes 0 and keeps the key, so an item counts as owned by the stored value and not
    // by the key's presence.
    purple->Close(*prefs);
    EXPECT_EQ(prefs->GetInt("PlayerSkinPurple", -1), 0);
    EXPECT_FALSE(purple->IsOpen(*prefs));
    EXPECT_TRUE(Item(Skins(), "White")->IsOpen(*prefs));  // free
}

TEST_F(ShopTest, StoredSelectionIndexIsClampedIntoTheList) {
    StartWith(20);
    // Indexes outside the list move to the nearest end: -4 gives 0 and 99 gives the last item.
    const int last = static_cast<int>(Skins().Items().size()) - 1;
    const struct {
        int stored;
        int selected;
    } cases[] = {{0, 0}, {2, 2}, {last, last}, {-4, 0}, {99, last}};
    for (const auto& c : cases) {
        prefs->SetInt("Current_PlayerSkin", c.stored);
        // The selection is read from storage in Reset, so a changed preference has no effect until
        // then.
        Skins().Reset(*world);
        EXPECT_EQ(Skins().SelectedItem(), Skins().Items()[c.selected]) << "stored " << c.stored;
    }
}

TEST_F(ShopTest, BuyingWithEnoughCoinsPaysStoresAndAnnouncesOnce) {
    StartWith(0);
    // The price plus 15 leaves exactly 15 after the purchase, so paying twice or paying a wrong
    // amount would show.
    Coins().Add(PurplePrice() + 15);
    auto& seen = Follow(Skins());
    BaseShopItem* purple = Item(Skins(), "Purple");
    EXPECT_TRUE(Skins().SelectItem(purple));
    EXPECT_EQ(Coins().CurrentValue(), 15);
    EXPECT_EQ(prefs->GetInt("WalletCoins"), 15);
    EXPECT_EQ(prefs->GetInt("PlayerSkinPurple"), 1);
    // The selection is stored as a position in the list, and Purple is at 1. Reordering the items
    // would change what a stored selection means.
    EXPECT_EQ(prefs->GetInt("Current_PlayerSkin", -1), 1);
    EXPECT_EQ(Skins().SelectedItem(), purple);
    EXPECT_EQ(seen, std::vector<std::string>{"Purple"});
    EXPECT_FALSE(Asking());

    // Bought once, it is had again for nothing.
    Coins().Remove(15);
    EXPECT_TRUE(Skins().SelectItem(Item(Skins(), "White")));
    // The balance is 0 at this point, so the selection can succeed only because the purchase was
    // remembered.
    EXPECT_TRUE(Skins().SelectItem(purple));
    EXPECT_EQ(Coins().CurrentValue(), 0);
    EXPECT_EQ(Skins().SelectedItem(), purple);
    EXPECT_EQ(seen, (std::vector<std::string>{"Purple", "White", "Purple"}));
}

TEST_F(ShopTest, PriceEqualToTheBalanceBuys) {
    StartWith(0);
    // The balance equals the price exactly; the comparison has to include equality.
    Coins().Add(PurplePrice());
    EXPECT_TRUE(Skins().SelectItem(Item(Skins(), "Purple")));
    EXPECT_EQ(Coins().CurrentValue(), 0);
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "Purple");
}

TEST_F(ShopTest, BuyingWithTooFewCoinsOffersExtraMoneyAndKeepsTheSelection) {
    StartWith(5);
    auto& seen = Follow(Skins());
    BaseShopItem* purple = Item(Skins(), "Purple");
    // The result is true although nothing was bought: it says that the request was handled, not
    // that the selection changed.
    EXPECT_TRUE(Skins().SelectItem(purple));
    ASSERT_TRUE(Asking());
    EXPECT_EQ(Question(), "Do you want to have extra 20? Coins");
    EXPECT_EQ(ConfirmLabel(), "YES");
    EXPECT_EQ(DenyLabel(), "NO.");
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);  // the question holds the game
    // Nothing paid or bought; the unchanged selection is stored again and announced.
    EXPECT_EQ(Coins().CurrentValue(), 5);
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "White");
    EXPECT_EQ(prefs->GetInt("Current_PlayerSkin", -1), 0);
    EXPECT_FALSE(prefs->HasKey("PlayerSkinPurple"));
    EXPECT_EQ(seen, std::vector<std::string>{"White"});

    Answer(true);
    // Accepting adds the 20 coins offered, 5 + 20 = 25. The player has to select the item again to
    // buy it.
    EXPECT_EQ(Coins().CurrentValue(), 25);
    EXPECT_FALSE(purple->IsOpen(*prefs));  // the answer does not buy
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "White");
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Alerting());
}

TEST_F(ShopTest, DenyingTheExtraMoneyAlertsNoMoney) {
    StartWith(5);
    Skins().SelectItem(Item(Skins(), "Purple"));
    // Refusing the offer leaves the 5 coins alone and opens the alert in its place.
    Answer(false);
    EXPECT_TRUE(Alerting());
    EXPECT_EQ(AlertText(), "No Money");
    EXPECT_EQ(Coins().CurrentValue(), 5);
}

TEST_F(ShopTest, SelectingTheSelectedItemIsRefusedSilently) {
    StartWith(100);
    auto& seen = Follow(Skins());
    // Reselecting returns false before anything is stored or announced, which is why the key is
    // still absent.
    EXPECT_FALSE(Skins().SelectItem(Skins().SelectedItem()));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(prefs->HasKey("Current_PlayerSkin"));
}

TEST_F(ShopTest, AnAdsItemNotBoughtIsNeverSelected) {
    StartWith(100);
    auto gold = std::make_unique<PlayerSkinShopItem>();
    gold->buyOption = BaseShopItem::ItemBuyOption::Ads;
    gold->cost = 60;
    // The asset store takes over ownership, and the raw pointer is what the shop's list holds.
    BaseShopItem* adsItem = Engine::Assets::Add<BaseShopItem>("test/AdsGold", std::move(gold));
    BaseShop shop;
    shop.items = {Item(Skins(), "White"), Item(Skins(), "Purple"), adsItem};
    // A shop put together by hand needs Reset before use, because that gives it the world and its
    // first selection.
    shop.Reset(*world);
    Coins().Add(PurplePrice());
    auto& seen = Follow(shop);
    EXPECT_TRUE(shop.SelectItem(Item(Skins(), "Purple")));
    // As with too few coins, the call returns true and announces the old selection again, which
    // puts Purple in the list twice.
    EXPECT_TRUE(shop.SelectItem(adsItem));
    EXPECT_EQ(shop.SelectedItem()->AssetName(), "Purple");
    EXPECT_EQ(Coins().CurrentValue(), 100);  // only Purple was paid for
    EXPECT_EQ(prefs->GetInt("Current_PlayerSkin", -1), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Purple", "Purple"}));
    EXPECT_FALSE(Asking());
    EXPECT_FALSE(adsItem->IsOpen(*prefs));
    EXPECT_EQ(ShopItemUI::PriceLabel(*adsItem, *prefs), "not for sale");
}

// Every item a player can tap in the shipped shops can be had: it is free, or the coins
// wallet buys it, and with the price of everything in the wallet every one is bought.
// Its slot reads its price until then and "owned" after.
TEST_F(ShopTest, EveryShippedItemCanBeBoughtAndReadsItsPrice) {
    int total = 0;
    StartWith(0);
    for (BaseShop* shop : {&Skins(), &Weapons()})
        for (BaseShopItem* item : shop->Items()) {
            SCOPED_TRACE(item->AssetName());
            // Free items count as owned from the start, so they have no price to check or to add
            // up.
            if (item->IsFree()) continue;
            EXPECT_EQ(item->BuyOption(), BaseShopItem::ItemBuyOption::Wallet) << "shipped, yet not for sale";
            EXPECT_EQ(item->WalletType(), Lanthorn::Core::WalletType::Coins);
            EXPECT_GT(item->Cost(), 0);
            EXPECT_EQ(ShopItemUI::PriceLabel(*item, *prefs), std::to_string(item->Cost()) + " coins");
            total += item->Cost();
        }
    // The wallet receives exactly the sum of all prices, so the final balance of 0 shows that each
    // item was paid for once and at its own price.
    Coins().Add(total);
    for (BaseShop* shop : {&Skins(), &Weapons()})
        for (BaseShopItem* item : shop->Items()) {
            SCOPED_TRACE(item->AssetName());
            // The selected item is skipped because SelectItem refuses it with false.
            if (shop->SelectedItem() != item) {
                EXPECT_TRUE(shop->SelectItem(item));
            }
            EXPECT_TRUE(item->IsOpen(*prefs));
            EXPECT_EQ(shop->SelectedItem(), item);
            EXPECT_EQ(ShopItemUI::PriceLabel(*item, *prefs), "owned");
        }
    EXPECT_EQ(Coins().CurrentValue(), 0);
    EXPECT_FALSE(Asking());
}

// What a slot reads: owned once had, else the price when the wallet sells it, else that it
// is not for sale.
TEST_F(ShopTest, PriceLabelsSayOwnedThePriceOrNotForSale) {
    StartWith(0);
    const struct {
        bool isFree;
        BaseShopItem::ItemBuyOption option;
        bool bought;
        const char* label;
    } cases[] = {{true, BaseShopItem::ItemBuyOption::Wallet, false, "owned"},
                 {false, BaseShopItem::ItemBuyOption::Wallet, false, "45 coins"},
                 {false, BaseShopItem::ItemBuyOption::Wallet, true, "owned"},
                 {false, BaseShopItem::ItemBuyOption::Ads, false, "not for sale"},
                 {false, BaseShopItem::ItemBuyOption::None, false, "not for sale"},
                 {false, BaseShopItem::ItemBuyOption::Ads, true, "owned"},
                 {true, BaseShopItem::ItemBuyOption::None, false, "owned"}};
    int n = 0;
    // Being owned, whether free or bought, wins over the buy option: a bought Ads item reads
    // "owned", while the same item not yet bought reads "not for sale". The price appears only for
    // a Wallet item not yet owned.
    for (const auto& c : cases) {
        auto skin = std::make_unique<PlayerSkinShopItem>();
        skin->isFree = c.isFree;
        skin->buyOption = c.option;
        skin->cost = 45;
        // Each row needs its own asset name, since ownership is stored under the name; with a
        // shared one, an item bought in one row would read as owned in the next.
        BaseShopItem* item = Engine::Assets::Add<BaseShopItem>("test/Label" + std::to_string(n++), std::move(skin));
        if (c.bought) item->Open(*prefs);
        EXPECT_EQ(ShopItemUI::PriceLabel(*item, *prefs), c.label) << "case " << n;
    }
}

TEST_F(ShopTest, AnItemWhoseWalletDoesNotExistIsRefusedAndNothingStored) {
    StartWith(100);
    auto charm = std::make_unique<PlayerSkinShopItem>();
    // The game manager has no Energy wallet. The price of 1 is far below the 100 coins, so the
    // refusal cannot be due to a lack of money.
    charm->walletType = Lanthorn::Core::WalletType::Energy;
    charm->cost = 1;
    BaseShopItem* energyItem = Engine::Assets::Add<BaseShopItem>("test/Charm", std::move(charm));
    BaseShop shop;
    shop.items = {Item(Skins(), "White"), energyItem};
    shop.Reset(*world);
    auto& seen = Follow(shop);
    // Without a wallet the call returns false and leaves everything untouched, unlike the case of
    // too few coins, where the old selection is stored and announced again.
    EXPECT_FALSE(shop.SelectItem(energyItem));
    EXPECT_EQ(shop.SelectedItem()->AssetName(), "White");
    EXPECT_FALSE(prefs->HasKey("Current_PlayerSkin"));
    EXPECT_FALSE(prefs->HasKey("PlayerSkinCharm"));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Coins().CurrentValue(), 100);
}

TEST_F(ShopTest, SelectionAndPurchasesAreRestoredOnTheNextRun) {
    StartWith(0);
    // Pays for Blue and Shotgun and leaves 30, the balance expected after the restart.
    Coins().Add(Item(Skins(), "Blue")->Cost() + Item(Weapons(), "Shotgun")->Cost() + 30);
    Skins().SelectItem(Item(Skins(), "Blue"));
    Weapons().SelectItem(Item(Weapons(), "Shotgun"));
    // Going back to Rifle leaves Shotgun owned but not selected, so the restart must restore
    // ownership and selection separately.
    Weapons().SelectItem(Item(Weapons(), "Rifle"));
    Restart();
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "Blue");
    EXPECT_EQ(Weapons().SelectedItem()->AssetName(), "Rifle");
    // Items and shops are looked up afresh here and not kept from before the restart.
    EXPECT_TRUE(Item(Weapons(), "Shotgun")->IsOpen(*prefs));
    EXPECT_FALSE(Item(Weapons(), "Crossbow")->IsOpen(*prefs));
    EXPECT_EQ(Coins().CurrentValue(), 30);
    // Bought on the earlier run: selected again without payment.
    EXPECT_TRUE(Weapons().SelectItem(Item(Weapons(), "Shotgun")));
    EXPECT_EQ(Coins().CurrentValue(), 30);
}

// Adds a shop screen on top of the running shops. screenObject points to the screen opened last;
// opening another one does not remove the earlier one.
class ShopScreenTest : public ShopTest {
protected:
    ShopUI& OpenScreen(const std::string& name = "templates/shop/SkinShop") {
        std::string error;
        auto* t = Engine::Assets::Load<Engine::Template>(name, error);
        EXPECT_NE(t, nullptr) << error;
        // The screen is placed under the top canvas, where the tests can click its slots.
        screenObject = world->Instantiate(*t, &TopCanvas());
        Frame();  // start hooks build the slots
        return *screenObject->GetComponent<ShopUI>();
    }

    /// Asset names of the slots whose mark shows.
    static std::vector<std::string> Marked(const ShopUI& screen) {
        std::vector<std::string> names;
        // The marks are read from the indicator objects and not from the shop, so a screen that
        // has fallen behind the selection can be noticed.
        for (ShopItemUI* slot : screen.Slots())
            if (slot->selectIndicator->ActiveSelf()) names.push_back(slot->ShopItem()->AssetName());
        return names;
    }

    Engine::SceneObject* screenObject = nullptr;
};

TEST_F(ShopScreenTest, SlotsFollowTheItemsAndMarkTheSelection) {
    StartWith(0);
    Coins().Add(PurplePrice() + 15);
    ShopUI& screen = OpenScreen();
    // An assertion is needed here, because the loop and the click below index both lists by the
    // same position.
    ASSERT_EQ(screen.Slots().size(), Skins().Items().size());
    EXPECT_EQ(screen.Slots()[1]->ShopItem()->AssetName(), "Purple");
    for (size_t i = 0; i < screen.Slots().size(); ++i) {
        ShopItemUI* slot = screen.Slots()[i];
        EXPECT_EQ(slot->ShopItem(), Skins().Items()[i]);
        EXPECT_EQ(slot->image->color, slot->ShopItem()->ItemImage().color);
        EXPECT_EQ(slot->image->shape, slot->ShopItem()->ItemImage().shape);
        EXPECT_EQ(slot->GetNode().Parent(), screenObject->GetNode().Find("Slots"));
    }
    EXPECT_EQ(Marked(screen), std::vector<std::string>{"White"});

    // One click takes the whole path: the slot passes its item to the shop, the shop buys it, and
    // the announcement moves the mark without a call to Refresh.
    EXPECT_TRUE(ui->Click(screen.Slots()[1]->Object()));
    EXPECT_EQ(Skins().SelectedItem()->AssetName(), "Purple");
    EXPECT_EQ(Coins().CurrentValue(), 15);
    EXPECT_EQ(Marked(screen), std::vector<std::string>{"Purple"});
}

TEST_F(ShopScreenTest, EachScreenShowsItsOwnShop) {
    StartWith(20);
    const struct {
        const char* screen;
        ShopType shop;
    } cases[] = {{"templates/shop/SkinShop", ShopType::PlayerSkin}, {"templates/shop/WeaponShop", ShopType::PlayerWeapon}};
    // Both screens use the same component, and the shop type set in each template decides which
    // items fill the slots.
    for (const auto& c : cases) {
        ShopUI& screen = OpenScreen(c.screen);
        BaseShop& shop = *gm->ShopsManager()->GetShop(c.shop);
        EXPECT_EQ(screen.shopType, c.shop);
        ASSERT_EQ(screen.Slots().size(), shop.Items().size()) << c.screen;
        for (size_t i = 0; i < shop.Items().size(); ++i) EXPECT_EQ(screen.Slots()[i]->ShopItem(), shop.Items()[i]);
        // The single marked slot must be the selection of this screen's own shop, so a screen
        // bound to the other shop would fail here.
        EXPECT_EQ(Marked(screen), std::vector<std::string>{shop.SelectedItem()->AssetName()});
    }
}

TEST_F(ShopScreenTest, AScreenShownAgainNoLongerFollowsTheSelection) {
    StartWith(0);
    Coins().Add(Item(Skins(), "Blue")->Cost());
    ShopUI& screen = OpenScreen();
    // Hiding the screen ends its link to the shop's announcements, and showing it does not restore
    // the link. The selection of Blue therefore leaves the mark on White until Refresh reads the
    // shop again.
    screenObject->SetActive(false);
    screenObject->SetActive(true);
    Frame();
    Skins().SelectItem(Item(Skins(), "Blue"));
    EXPECT_EQ(Marked(screen), std::vector<std::string>{"White"});
    screen.Refresh();
    EXPECT_EQ(Marked(screen), std::vector<std::string>{"Blue"});
}

}  // namespace
