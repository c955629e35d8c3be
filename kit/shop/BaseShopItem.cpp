/*
 * Turns JSON assets into concrete shop items and keeps their bought state in a preference store.
 * Register describes the records and installs the asset loader. The loader and FromText differ
 * only in where the JSON comes from: both pass the parsed document to FromDocument, which picks
 * the class from the "type" key. Register has to run before an item is read, because ReadItem
 * looks up the record of its class in the global registry.
 */
#include "kit/shop/BaseShopItem.h"

#include <typeindex>

#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/core/TypeRegistry.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "engine/ui/Picture.h"
#include "kit/shop/PlayerWeaponItem.h"

namespace Lanthorn::Shop {

namespace {

// BaseShopItem is abstract, so its five shared fields are registered on the record of each
// concrete class T instead of on a record of its own.
template <class T>
void RegisterItem(Engine::TypeRegistry& registry, const char* name) {
    registry.Record<T>(name)
        .Field("itemImage", &BaseShopItem::itemImage)
        .Field("cost", &BaseShopItem::cost)
        .Field("isFree", &BaseShopItem::isFree)
        .Field("buyOption", &BaseShopItem::buyOption)
        .Field("walletType", &BaseShopItem::walletType);
}

/// Reads the fields of an item of type T; the object's "type" key chose T.
template <class T>
std::unique_ptr<BaseShopItem> ReadItem(const Engine::FieldValue& root, Engine::LoadContext& context) {
    auto item = std::make_unique<T>();
    const Engine::TypeInfo* info = Engine::TypeRegistry::Global().Find(std::type_index(typeid(T)));
    // The next line dereferences info, so this relies on Fail throwing and not returning.
    if (!info) context.Fail(root, "shop item types are not registered");
    // "type" is passed separately because it selects the class and is not a registered field of
    // the record.
    Engine::detail::ReadRecordFields(static_cast<T*>(item.get()), *info, root, context, {"type"});
    return item;
}

// Returns the item, or nullptr with the reason in `error`. Load errors are caught here, so callers
// deal with a null result and not with an exception.
std::unique_ptr<BaseShopItem> FromDocument(const Engine::JsonDocument& document, std::string& error) {
    Engine::LoadContext context(document, nullptr, nullptr);
    const Engine::FieldValue root = document.RootValue();
    try {
        if (!root.IsObject()) context.Fail(root, "expected a shop item object, found " + root.Kind());
        if (!root.Has("type") || !root.Get("type").IsString())
            context.Fail(root, "a shop item needs a \"type\": PlayerSkinShopItem or PlayerWeaponItem");
        const std::string type = root.Get("type").AsString();
        if (type == "PlayerSkinShopItem") return ReadItem<PlayerSkinShopItem>(root, context);
        if (type == "PlayerWeaponItem") return ReadItem<PlayerWeaponItem>(root, context);
        // The failure is tied to the "type" value and not to the whole object, so the message can
        // point at the wrong word.
        context.Fail(root.Get("type"), "unknown shop item type '" + type + "'");
    } catch (const Engine::SceneLoadError& e) {
        error = e.what();
    }
    // Reached after a caught failure; an item that was only partly read has already been destroyed
    // by its unique_ptr.
    return nullptr;
}

}  // namespace

void BaseShopItem::Register(Engine::TypeRegistry& registry) {
    registry.Enum<ShopType>("ShopType", {{"PlayerSkin", ShopType::PlayerSkin}, {"PlayerWeapon", ShopType::PlayerWeapon}});
    registry.Enum<ItemBuyOption>("ItemBuyOption", {{"None", ItemBuyOption::None},
                                                   {"Ads", ItemBuyOption::Ads},
                                                   {"Wallet", ItemBuyOption::Wallet}});
    registry.Record<ItemPicture>("ItemPicture")
        .Field("shape", &ItemPicture::shape)
        .Field("color", &ItemPicture::color)
        .Field("picture", &ItemPicture::picture);
    RegisterItem<PlayerSkinShopItem>(registry, "PlayerSkinShopItem");
    // The shared fields come from RegisterItem; this adds the one field that only skins have.
    // Weapons are handled the same way below.
    registry.Record<PlayerSkinShopItem>("PlayerSkinShopItem").Field("skinColor", &PlayerSkinShopItem::skinColor);
    RegisterItem<PlayerWeaponItem>(registry, "PlayerWeaponItem");
    registry.Record<PlayerWeaponItem>("PlayerWeaponItem").Field("weapon", &PlayerWeaponItem::weapon);
    Engine::Assets::RegisterLoader<BaseShopItem>([](const std::string& name, std::string& error) {
        // The asset name has no extension: "templates/shop/items/Purple" is read from
        // "templates/shop/items/Purple.json".
        std::unique_ptr<Engine::JsonDocument> document =
            Engine::JsonDocument::Parse(Engine::Assets::PathOf(name + ".json"), error);
        return document ? FromDocument(*document, error) : nullptr;
    });
}

std::unique_ptr<BaseShopItem> BaseShopItem::FromText(const std::string& text, const std::string& fileName,
                                                     std::string& error) {
    std::unique_ptr<Engine::JsonDocument> document = Engine::JsonDocument::ParseText(text, fileName, error);
    return document ? FromDocument(*document, error) : nullptr;
}

// The folder is dropped, so it is not part of the stored key either: two items of one shop type
// need different last parts to keep separate bought states.
std::string BaseShopItem::AssetName() const {
    const std::string& name = Name();
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string BaseShopItem::GetItemFullName() const { return std::string(ShopTypeName(GetShopType())) + AssetName(); }

bool BaseShopItem::IsOpen(const Engine::PreferenceStore& store) const {
    // A key that was never written reads as 0, so the item counts as not bought. Free items skip
    // the store, so Close does not lock them.
    return isFree || store.GetInt(GetItemFullName(), 0) == 1;
}

void BaseShopItem::Open(Engine::PreferenceStore& store) { store.SetInt(GetItemFullName(), 1); }

void BaseShopItem::Close(Engine::PreferenceStore& store) { store.SetInt(GetItemFullName(), 0); }

}  // namespace Lanthorn::Shop
