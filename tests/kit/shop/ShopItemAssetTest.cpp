/*
 * Checks how shop items are built from their JSON text, both through the asset loader and directly
 * with FromText. The type field chooses the class, the other fields overwrite defaults, and any
 * mistake gives a null result plus a one-line message with file and line.
 */
#include <string>

#include "engine/core/Assets.h"
#include "engine/ui/Image.h"
#include "kit/shop/BaseShopItem.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/PlayerWeaponItem.h"
#include "support/TestWorld.h"

using namespace Lanthorn::Shop;

namespace {

class ShopItemAssetTest : public TestSupport::TestWorld {};

TEST_F(ShopItemAssetTest, AnItemFileSetsItsFieldsAndKeepsTheDefaultsOfTheRest) {
    std::string error;
    BaseShopItem* red = Engine::Assets::Load<BaseShopItem>("templates/shop/items/Purple", error);
    ASSERT_NE(red, nullptr) << error;
    // The loader returns the base type; the cast succeeds only if the type field in the file
    // created a skin item.
    auto* skin = dynamic_cast<PlayerSkinShopItem*>(red);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetShopType(), ShopType::PlayerSkin);
    EXPECT_EQ(skin->Cost(), 150);
    EXPECT_FALSE(skin->IsFree());
    EXPECT_EQ(skin->BuyOption(), BaseShopItem::ItemBuyOption::Wallet);
    EXPECT_EQ(skin->WalletType(), Lanthorn::Core::WalletType::Coins);
    EXPECT_EQ(skin->ItemImage().shape, Engine::ImageShape::Circle);
    EXPECT_FLOAT_EQ(skin->SkinColor().r, 0.6f);
    EXPECT_FLOAT_EQ(skin->SkinColor().a, 1.0f);
    // The asset name is the last part of the path, without the folders.
    EXPECT_EQ(skin->AssetName(), "Purple");

    // With nothing but a type, the item costs 20, is not free, is paid from the wallet and has no
    // weapon. Weapon can therefore be null on a valid item.
    std::unique_ptr<BaseShopItem> bare = BaseShopItem::FromText(R"({"type": "PlayerWeaponItem"})", "bare.json", error);
    ASSERT_NE(bare, nullptr) << error;
    EXPECT_EQ(bare->GetShopType(), ShopType::PlayerWeapon);
    EXPECT_EQ(bare->Cost(), 20);
    EXPECT_FALSE(bare->IsFree());
    EXPECT_EQ(bare->BuyOption(), BaseShopItem::ItemBuyOption::Wallet);
    EXPECT_EQ(static_cast<PlayerWeaponItem*>(bare.get())->Weapon(), nullptr);
}

TEST_F(ShopItemAssetTest, BrokenItemFilesFailWithTheFileLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"cost": 20})", "item.json:1: a shop item needs a \"type\""},
        {R"({"type": "Hat"})", "item.json:1: unknown shop item type 'Hat'"},
        {"{\"type\": \"PlayerSkinShopItem\",\n \"price\": 20}", "item.json:2: unknown field 'price' of PlayerSkinShopItem"},
        {"{\"type\": \"PlayerSkinShopItem\",\n \"cost\": \"cheap\"}", "item.json:2: expected a whole number"},
        {"{\"type\": \"PlayerSkinShopItem\",\n \"buyOption\": \"Gift\"}", "item.json:2: 'Gift' is not a value of ItemBuyOption"},
        {"{\"type\": \"PlayerWeaponItem\",\n \"skinColor\": [1, 0, 0]}", "item.json:2: unknown field 'skinColor'"},
        {R"([1, 2])", "item.json:1: expected a shop item object"},
        {R"({"type": )", "item.json:1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(BaseShopItem::FromText(c.text, "item.json", error), nullptr) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        // A message must stay on one line even when the item text has several.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    // A missing asset also gives null, and the message names it.
    EXPECT_EQ(Engine::Assets::Load<BaseShopItem>("templates/shop/items/Missing", error), nullptr);
    EXPECT_NE(error.find("Missing"), std::string::npos) << error;
}

}  // namespace
