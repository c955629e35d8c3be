// The shipped arena and menu scenes, loaded headless with physics, navigation and the UI
// system: everything a player needs is placed and wired, and a match shows it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/combat/WeaponType.h"
#include "game/core/LevelPath.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchHud.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/match/RoundWeaponCard.h"
#include "game/match/WinGamePanel.h"
#include "game/ui/CharacterWorldUI.h"
#include "game/ui/GameUIPanel.h"
#include "game/ui/HealthBar.h"
#include "game/ui/PlayerJoyStick.h"
#include "game/ui/WeaponBulletsBar.h"
#include "game/ui/WeaponCard.h"
#include "kit/shop/BaseShopItem.h"
#include "kit/shop/PlayerWeaponItem.h"
#include "kit/shop/ShopItemUI.h"
#include "kit/shop/ShopUI.h"
#include "tests/support/KitUIWorld.h"
#include "tests/support/TestFighter.h"

namespace {

using Lanthorn::UI::MenuName;
using Skirmora::Combat::AllWeaponTypes;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::LevelManager;
using Skirmora::GamePlay::Character;

// Loads one arena scene per test, named by the test parameter, and checks the live objects rather
// than the scene's text. SetUp leaves the level manager and its HUD component in the two shared
// fields, and the tests reach everything else from there or by a path given to ArenaObject. A test
// that needs fighting clicks the start button, runs a frame and then calls WaitForFight. From
// there it drives the match through events and kills and reads the outcome from panels, texts and
// stored preferences.
class ArenaScenesTest : public KitUIWorld, public ::testing::WithParamInterface<const char*> {
protected:
    // A fatal failure in here keeps the test body from running, so the tests use manager, player
    // and enemy without checking them again.
    void SetUp() override {
        KitUIWorld::SetUp();
        ASSERT_TRUE(LoadScene(GetParam()));
        // The menu arrives some frames after the arena. The loop stops at the first frame that has
        // a UI manager and gives up after 10, so a menu that doesn't load fails the next assertion
        // instead of hanging.
        for (int i = 0; i < 10 && !Lanthorn::UI::UIManager::Instance(); ++i) Frame();
        ASSERT_NE(Lanthorn::UI::UIManager::Instance(), nullptr) << "the arena's game manager loads the Menu scene";
        Frame();
        manager = LevelManager::Instance();
        // The null test lets a scene with no level manager reach the assertion below and fail
        // there, rather than crash on this line. texts stays null when the manager's object has no
        // MatchHud.
        texts = manager ? manager->Object().GetComponent<Skirmora::Core::MatchHud>() : nullptr;
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->player, nullptr);
        ASSERT_NE(manager->enemy, nullptr);
    }

    // Finds an object by a slash-separated path. The first part must name an object without a
    // parent, and the rest is searched below it: "ArenaUI/PlayerJoyStick" takes the root ArenaUI
    // and finds PlayerJoyStick under it. A path without a slash names the root itself. If several
    // roots share the name, one that lacks the child is passed over and the search goes on.
    Engine::SceneObject& ArenaObject(const std::string& path) {
        const size_t slash = path.find('/');
        for (Engine::SceneObject* o : world->Objects())
            if (!o->GetNode().Parent() && o->Name() == path.substr(0, slash)) {
                if (slash == std::string::npos) return *o;
                if (Engine::Node* n = o->GetNode().Find(path.substr(slash + 1))) return n->Object();
            }
        // This marks the test failed without stopping it. The function returns a reference, so a
        // fresh placeholder object stands in for the one not found.
        ADD_FAILURE() << "no object " << path;
        return Make("missing");
    }

    /// Frames until the round's fight is on (both fighters active after the introduction).
    void WaitForFight() {
        // The fight counts as begun when none of the three round panels is up and the enemy is
        // active. The limit of 600 frames turns a round that never starts into a failure instead
        // of an endless loop.
        for (int i = 0; i < 600 && (manager->roundBeginPanel->IsActive() || manager->nextRoundPanel->IsActive() ||
                                    manager->roundResultPanel->IsActive() || !manager->enemy->IsActive());
             ++i)
            Frame();
        // A fatal assertion in a helper leaves only the helper. The calling test is marked failed
        // but carries on with its next line.
        ASSERT_TRUE(manager->enemy->IsActive());
    }

    // Found anew by SetUp for each test. The fixture only borrows the pointer and doesn't free it.
    LevelManager* manager = nullptr;
    /// The fight's texts, beside the level manager.
    Skirmora::Core::MatchHud* texts = nullptr;
};

TEST_P(ArenaScenesTest, BothFightersCarryTheirOwnBarsUnderTheirWorldInterface) {
    for (Character* fighter : std::vector<Character*>{manager->player, manager->enemy}) {
        SCOPED_TRACE(fighter->Object().Name());
        auto* health = fighter->Object().GetComponentInChildren<Skirmora::UI::HealthBar>(true);
        auto* bullets = fighter->Object().GetComponentInChildren<Skirmora::UI::WeaponBulletsBar>(true);
        ASSERT_NE(health, nullptr);
        ASSERT_NE(bullets, nullptr);
        // Comparing with this very fighter catches a bar wired to the other one, which a plain
        // null check would let through. The bullets bar is held to the fighter's own weapon
        // handler in the same way.
        EXPECT_EQ(health->health, fighter);
        EXPECT_EQ(bullets->weaponHandler, fighter->WeaponHandler());
        EXPECT_TRUE(health->slider && health->canvasGroup && bullets->slider && bullets->canvasGroup);
        // The bars hide with the character's world interface when it wins the match.
        auto* worldUI = fighter->Object().GetComponentInChildren<Skirmora::UI::CharacterWorldUI>(true);
        ASSERT_NE(worldUI, nullptr);
        // Searching upwards from each bar must reach the component found downwards from the
        // fighter. This proves that the bar sits beneath it and not merely somewhere on the same
        // fighter.
        EXPECT_EQ(health->Object().GetComponentInParent<Skirmora::UI::CharacterWorldUI>(true), worldUI);
        EXPECT_EQ(bullets->Object().GetComponentInParent<Skirmora::UI::CharacterWorldUI>(true), worldUI);
        EXPECT_TRUE(health->Object().ActiveInHierarchy());
        EXPECT_TRUE(bullets->Object().ActiveInHierarchy());
    }
}

TEST_P(ArenaScenesTest, TheScenesSetTheJoystickAndThePatrolPath) {
    Engine::SceneObject& stick = ArenaObject("ArenaUI/PlayerJoyStick");
    auto* player = dynamic_cast<Skirmora::GamePlay::PlayerController*>(manager->player);
    ASSERT_NE(player, nullptr);
    // Both sides come from this scene, so a reference to a similar component on some other object
    // fails.
    EXPECT_EQ(player->joystick, stick.GetComponent<Engine::OnScreenJoystick>());
    EXPECT_EQ(player->playerJoyStick, stick.GetComponent<Skirmora::UI::PlayerJoyStick>());
    auto* enemy = dynamic_cast<Skirmora::GamePlay::Enemy*>(manager->enemy);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->idleState.levelPath, ArenaObject("Layout/PatrolPath").GetComponent<Skirmora::Core::LevelPath>());
    // A path that is wired but has no points fails here.
    EXPECT_GT(enemy->idleState.levelPath->LevelPointsCount(), 0);
}

TEST_P(ArenaScenesTest, TheLevelManagerHasItsPanelsLabelsAndOneWeaponPerTypeWithAPicture) {
    ASSERT_NE(manager->roundBeginPanel, nullptr);
    ASSERT_NE(manager->nextRoundPanel, nullptr);
    ASSERT_NE(manager->roundResultPanel, nullptr);
    ASSERT_NE(manager->nextRoundPanel->weaponCard, nullptr);
    ASSERT_NE(manager->roundResultPanel->card, nullptr);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->levelManager, manager);
    for (Engine::Text* label : {texts->timerText, texts->roundText, texts->playerScoreText, texts->enemyScoreText,
                                texts->scoreTextRoundBeginPanel, texts->gemText})
        EXPECT_NE(label, nullptr);

    // Together with the comparison of types after the loop, this proves exactly one weapon per
    // type. A duplicate would keep the count right but leave some type out of the set.
    ASSERT_EQ(manager->weapons.size(), AllWeaponTypes.size());
    std::set<WeaponType> types;
    std::set<const Engine::Picture*> pictures;
    // The result panel's card serves as a probe: the loop puts each weapon on it in turn and reads
    // back the picture and name it shows.
    Skirmora::UI::WeaponCard& card = *manager->roundResultPanel->card;
    for (Weapon* weapon : manager->weapons) {
        ASSERT_NE(weapon, nullptr);
        const std::string name(Skirmora::Combat::WeaponTypeName(weapon->WeaponType()));
        SCOPED_TRACE(name);
        types.insert(weapon->WeaponType());
        ASSERT_NE(weapon->WeaponImage(), nullptr);
        EXPECT_GT(weapon->WeaponImage()->Runs().size(), 3u);
        // The set keeps distinct pointers, so two weapons sharing one picture make it smaller than
        // the number of types.
        pictures.insert(weapon->WeaponImage());
        EXPECT_GT(weapon->AttackRadius(), 0.0f);
        EXPECT_GT(weapon->AttackRate(), 0.0f);
        card.SetWeapon(weapon);
        EXPECT_EQ(card.weaponImage->picture, weapon->WeaponImage());
        EXPECT_EQ(card.weaponNameText->GetText(), name);
    }
    EXPECT_EQ(types, std::set<WeaponType>(AllWeaponTypes.begin(), AllWeaponTypes.end()));
    EXPECT_EQ(pictures.size(), AllWeaponTypes.size()) << "each type has a picture of its own";
    // Every round of the match, and the choice after the last, finds its weapon.
    EXPECT_GE(manager->ToUseWeapons().size(), static_cast<size_t>(manager->maxRounds + 2));
    // A type listed here without a weapon object of that type would make the search return end.
    for (WeaponType type : manager->AllWeapons())
        EXPECT_NE(std::find_if(manager->weapons.begin(), manager->weapons.end(),
                               [type](Weapon* w) { return w->WeaponType() == type; }),
                  manager->weapons.end());
}

// The numbers a fighter template sets on its hand weapons beyond their own parts, by the
// weapon template's type name ("AR", "Knife", ...): {field name: value}.
std::map<std::string, std::map<std::string, double>> HandWeaponNumbers(const std::string& fighter) {
    std::string error;
    const auto document = Engine::JsonDocument::Parse(std::string(SKIRMORA_TEST_ASSETS) + "/templates/fighters/" + fighter + ".json", error);
    std::map<std::string, std::map<std::string, double>> out;
    // A file that can't be read is recorded as a failure here. The empty map returned next would
    // otherwise pass for a fighter that overrides nothing, which is just what the test expects of
    // the player.
    EXPECT_TRUE(document) << error;
    if (!document) return out;
    const Engine::FieldValue children = document->RootValue().Get("children");
    for (size_t c = 0; c < children.Size(); ++c) {
        // Only the child named Hand holds weapons. Has comes first so that a child without a name
        // is skipped before its name is read.
        if (!children.At(c).Has("name") || children.At(c).Get("name").AsString() != "Hand") continue;
        const Engine::FieldValue hand = children.At(c).Get("children");
        for (size_t h = 0; h < hand.Size(); ++h) {
            const Engine::FieldValue weapon = hand.At(h);
            // Cuts off the 18 characters of the folder prefix, so "templates/weapons/AR" becomes
            // "AR". The rest must equal the weapon type's name, since the test looks the numbers
            // up by it. A reference shorter than the prefix makes substr throw.
            const std::string type = weapon.Get("template").AsString().substr(std::string("templates/weapons/").size());
            const Engine::FieldValue fields = weapon.Get("components").Get("Weapon");
            // References, texts and other non-numeric fields are left out. A type gets an entry
            // only when one of its numbers is stored, so a fighter whose hand weapons set no
            // numbers yields an empty map.
            for (const std::string& key : fields.Keys())
                if (fields.Get(key).IsNumber()) out[type][key] = fields.Get(key).AsNumber();
        }
    }
    return out;
}

// Both fighters of a round hold that round's weapon type: the player's with the card
// weapons' statistics (the weapon templates), the opponent's with those but for the numbers
// its own template sets on its hand weapon, and nothing else differs but their own parts
// (animator, fire point).
TEST_P(ArenaScenesTest, BothFightersHoldEachTypeWithTheTemplatesStatistics) {
    const auto playerOwn = HandWeaponNumbers("Player");
    const auto enemyOwn = HandWeaponNumbers("Enemy");
    EXPECT_TRUE(playerOwn.empty()) << "the player's weapons are the templates' own";
    // Guards the comparison below: if nothing were read for the enemy, its numbers would all be
    // compared with the card weapons' instead of its own.
    EXPECT_FALSE(enemyOwn.empty());
    for (Character* fighter : std::vector<Character*>{manager->player, manager->enemy}) {
        SCOPED_TRACE(fighter->Object().Name());
        const auto& own = fighter == manager->enemy ? enemyOwn : playerOwn;
        ASSERT_EQ(fighter->allWeapons.size(), AllWeaponTypes.size());
        for (const Weapon* held : fighter->allWeapons) {
            ASSERT_NE(held, nullptr);
            const std::string name(Skirmora::Combat::WeaponTypeName(held->WeaponType()));
            SCOPED_TRACE(name);
            // The level manager's weapon of the same type is the yardstick for the one in hand.
            // They are matched by type, so the order of the two lists doesn't matter.
            auto card = std::find_if(manager->weapons.begin(), manager->weapons.end(),
                                     [held](const Weapon* w) { return w->WeaponType() == held->WeaponType(); });
            ASSERT_NE(card, manager->weapons.end());
            const Weapon& w = **card;
            // These five have no exception for a fighter's template, because HandWeaponNumbers
            // collects numbers only. The held weapon must agree with the card weapon on each of
            // them.
            EXPECT_EQ(held->WeaponFireType(), w.WeaponFireType());
            EXPECT_EQ(held->Projectile(), w.Projectile());
            EXPECT_EQ(held->FireClip(), w.FireClip());
            EXPECT_EQ(held->ProjectileHitClip(), w.ProjectileHitClip());
            EXPECT_EQ(held->WeaponImage(), w.WeaponImage());
            // The field name is also the key into the template's numbers, so it must be spelled as
            // in the JSON file. A misspelt one would find no override and fall back to the card's
            // value. Both values are doubles so that whole numbers and floats share one table.
            struct Number {
                const char* field;
                double held, card;
            };
            const std::vector<Number> numbers = {
                {"damageAmount", static_cast<double>(held->DamageAmount()), static_cast<double>(w.DamageAmount())},
                {"bulletsAmount", static_cast<double>(held->BulletsAmount()), static_cast<double>(w.BulletsAmount())},
                {"maxBullets", static_cast<double>(held->MAXBullets()), static_cast<double>(w.MAXBullets())},
                {"attackRadius", held->AttackRadius(), w.AttackRadius()},
                {"minAttackRadius", held->MINAttackRadius(), w.MINAttackRadius()},
                {"attackAngle", held->AttackAngle(), w.AttackAngle()},
                {"attackRate", held->AttackRate(), w.AttackRate()},
                {"defaultAttackDistance", held->DefaultAttackDistance(), w.DefaultAttackDistance()},
                {"nockBackVelocity", held->NockBackVelocity(), w.NockBackVelocity()},
                {"nockBackWeaponVelocity", held->NockBackWeaponVelocity(), w.NockBackWeaponVelocity()},
                {"reloadAmountPerSec", held->ReloadAmountPerSec(), w.ReloadAmountPerSec()},
                {"reloadBulletsDuration", held->ReloadBulletsDuration(), w.ReloadBulletsDuration()},
                {"bulletSpread", held->BulletSpread(), w.BulletSpread()},
                {"projectileSpeed", held->ProjectileSpeed(), w.ProjectileSpeed()}};
            const auto ownNumbers = own.find(name);
            for (const Number& n : numbers) {
                SCOPED_TRACE(n.field);
                // True when the fighter's template sets this number itself. If the Enemy file gave
                // its AR a damageAmount of 3 and the card weapon had 5, the held AR would have to
                // show 3. The test against end comes first, as a type without overrides has no
                // entry to look into.
                const bool set = ownNumbers != own.end() && ownNumbers->second.count(n.field);
                // Fields are floats; the file's numbers are compared at float precision.
                if (set) EXPECT_FLOAT_EQ(static_cast<float>(n.held), static_cast<float>(ownNumbers->second.at(n.field)));
                else EXPECT_FLOAT_EQ(static_cast<float>(n.held), static_cast<float>(n.card));
            }
            EXPECT_NE(held->Animator(), nullptr);
            EXPECT_NE(held->FirePoint(), nullptr);
            // The expectation above doesn't stop the test, so a missing fire point must be kept
            // from being dereferenced here.
            if (held->FirePoint()) {
                EXPECT_TRUE(held->FirePoint()->IsChildOf(fighter->GetNode()));
            }
            // The flash shows at the held model's muzzle, ahead of the hand like the fire point.
            ASSERT_NE(held->flashPoint, nullptr);
            EXPECT_TRUE(held->flashPoint->IsChildOf(fighter->GetNode()));
            // LocalPosition is relative to the flash point's own parent, so the distance is
            // measured along that parent's forward axis, wherever the fighter stands or faces.
            EXPECT_GT(held->flashPoint->LocalPosition().z, 0.25f);
        }
    }
}

TEST_P(ArenaScenesTest, ThePlayersStrikesPayGemsThatTheHudShows) {
    ClickOn("Start/StartButton");
    Frame();
    WaitForFight();
    ASSERT_NE(texts->gemText, nullptr);
    // Gems are compared with this starting count, so the test doesn't depend on the match
    // beginning at zero.
    const int before = manager->GemCount();
    // Raising the event stands in for a real shot. The enemy's strike goes first and must leave
    // the count alone, so the starting value still holds for the player's strike after it.
    manager->enemy->ONShotHit.Raise(*manager->player, 5);
    EXPECT_EQ(manager->GemCount(), before);
    manager->player->ONShotHit.Raise(*manager->enemy, 7);
    EXPECT_EQ(manager->GemCount(), before + 7);
    // No frame runs between the strike and this line, so the HUD has to change its text in answer
    // to the event and not in a later update. From a start of 0 it reads "Gems 7".
    EXPECT_EQ(texts->gemText->GetText(), "Gems " + std::to_string(before + 7));
}

TEST_P(ArenaScenesTest, AMatchShowsItsPanelsAndCardsAndTheWinPanel) {
    // The HUD's card of the round's weapon: empty until the first round begins.
    auto* hud = ArenaObject("ArenaUI/RoundWeapon").GetComponent<Skirmora::UI::RoundWeaponCard>();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->card, nullptr);
    EXPECT_FALSE(hud->card->Object().ActiveInHierarchy());
    ClickOn("Start/StartButton");
    Frame();
    EXPECT_TRUE(manager->roundBeginPanel->IsActive());
    EXPECT_EQ(texts->roundText->GetText(), "1");
    EXPECT_EQ(texts->timerText->GetText(), "ROUND 1");
    WaitForFight();
    auto* playerBar = manager->player->Object().GetComponentInChildren<Skirmora::UI::WeaponBulletsBar>(true);
    ASSERT_NE(playerBar->CurrentWeapon(), nullptr);
    EXPECT_EQ(playerBar->CurrentWeapon()->WeaponType(), WeaponType::Knife);

    // The first round is the knife's; the later ones draw other types, each at most once.
    std::vector<WeaponType> rounds = {WeaponType::Knife};
    // Each pass starts with a fight to reach and ends with the result panel's time run out. The
    // first fight was already reached above, so only later passes go through the next-round panel.
    // The enemy dies in every round, which makes the player win them all.
    for (size_t round = 0; round < static_cast<size_t>(manager->maxRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        if (round > 0) {
            const WeaponType drawn = manager->CurrentRoundWeaponType();
            // The search must come before the push, or the type just drawn would find itself in
            // the list.
            EXPECT_EQ(std::find(rounds.begin(), rounds.end(), drawn), rounds.end());
            rounds.push_back(drawn);
            // The next-round panel shows the coming round's weapon on its card.
            Frame();
            ASSERT_TRUE(manager->nextRoundPanel->IsActive());
            const Weapon* shown = manager->nextRoundPanel->weaponCard->CardWeapon();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->WeaponType(), rounds[round]);
            EXPECT_EQ(manager->nextRoundPanel->weaponCard->weaponImage->picture, shown->WeaponImage());
            // The last-round mark may show only before the final round. With maxRounds at 3 it is
            // off for round index 1, since 2 is not 3, and on for index 2.
            EXPECT_EQ(manager->nextRoundPanel->lastRound->ActiveSelf(), round + 1 == static_cast<size_t>(manager->maxRounds));
            WaitForFight();
        }
        // Mid-round the HUD's card shows the weapon both fighters hold.
        const std::string name(Skirmora::Combat::WeaponTypeName(rounds[round]));
        EXPECT_TRUE(hud->card->Object().ActiveInHierarchy());
        ASSERT_NE(hud->card->CardWeapon(), nullptr);
        EXPECT_EQ(hud->card->CardWeapon()->WeaponType(), rounds[round]);
        EXPECT_EQ(hud->card->weaponImage->picture, hud->card->CardWeapon()->WeaponImage());
        EXPECT_EQ(hud->card->weaponNameText->GetText(), name);
        EXPECT_EQ(manager->player->CurrentWeapon()->WeaponType(), rounds[round]);
        EXPECT_EQ(manager->enemy->CurrentWeapon()->WeaponType(), rounds[round]);
        // Ends the round at once in the player's favour. The frame after it lets the panels and
        // texts follow before they are read.
        TestSupport::Kill(*manager->enemy, 100000);
        Frame();
        // The next round's type is drawn now; the HUD keeps this round's until that one begins.
        EXPECT_EQ(hud->card->weaponNameText->GetText(), name);
        ASSERT_TRUE(manager->roundResultPanel->IsActive());
        const Weapon* played = manager->roundResultPanel->card->CardWeapon();
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->WeaponType(), rounds[round]);
        EXPECT_EQ(manager->roundResultPanel->text->GetText(), "WIN ROUND");
        // The score counts the rounds won so far: "1" after round index 0, "2" after index 1.
        EXPECT_EQ(texts->playerScoreText->GetText(), std::to_string(round + 1));
        // The result lasts 2 s; its card stores the round's experience when its count ends.
        Tick(2.0);
        // The key is the type's name with a suffix, such as "KnifeExperience". No type is played
        // twice, so each key holds the experience of a single round.
        const std::string key = std::string(Skirmora::Combat::WeaponTypeName(rounds[round])) + "Experience";
        EXPECT_EQ(prefs->GetInt(key), 80) << key;
    }
    // After the last round the match goes on to the win menu instead of a next-round panel. The
    // wait ends as soon as the menu shows and is limited to 120 frames.
    for (int i = 0; i < 120 && !Visible(MenuName::Win); ++i) Frame();
    ASSERT_TRUE(Visible(MenuName::Win));
    auto* winPanel = MenuOf(MenuName::Win).Object().GetComponentInChildren<Skirmora::UI::WinGamePanel>(true);
    ASSERT_NE(winPanel, nullptr);
    EXPECT_TRUE(winPanel->Object().ActiveInHierarchy());
    EXPECT_EQ(MenuObject("Win/WinGamePanel/Count").GetComponent<Engine::Text>()->GetText(),
              std::to_string(manager->GemCount()));
    // The player has won every round, and all three stars must have the White colour.
    for (const char* star : {"Win/Star1", "Win/Star2", "Win/Star3"})
        EXPECT_EQ(MenuObject(star).GetComponent<Engine::Image>()->GetColor(), Skirmora::UI::WinGamePanel::White) << star;
}

// Runs each test of the suite once per name. The name reaches LoadScene through GetParam, so a
// further arena gets all these checks by being added to this list.
INSTANTIATE_TEST_SUITE_P(Arenas, ArenaScenesTest, ::testing::Values("Arena1", "Arena2", "Arena3"));

// Needs no arena: the test builds a game with its menu and works on the menu's objects alone.
class ShopSceneTest : public KitUIWorld {};

TEST_F(ShopSceneTest, TheWeaponShopOpensFromTheShopMenuAndItsItemsHoldWeapons) {
    MakeGameWithMenu();
    ClickOn("Start/ShopButton");
    ASSERT_TRUE(Visible(MenuName::Shops));
    Engine::SceneObject& weaponsArea = MenuObject("Shops/Panel/Tabs/WeaponShopArea");
    Engine::SceneObject& skinsArea = MenuObject("Shops/Panel/Tabs/SkinShopArea");
    EXPECT_TRUE(skinsArea.ActiveInHierarchy()) << "the skins open first";
    EXPECT_FALSE(weaponsArea.ActiveInHierarchy());

    ClickOn("Shops/Panel/Tabs/WeaponsTab");
    Frame();  // the shop screen lays out its slots in its start hook
    EXPECT_TRUE(weaponsArea.ActiveInHierarchy());
    EXPECT_FALSE(skinsArea.ActiveInHierarchy());
    auto* screen = weaponsArea.GetComponentInChildren<Lanthorn::Shop::ShopUI>(true);
    ASSERT_NE(screen, nullptr);
    // Fatal, because the loop below indexes the slots by the positions of the expected list, which
    // also has three entries.
    ASSERT_EQ(screen->Slots().size(), 3u);
    // The order counts, as slot 0 must hold the AR, slot 1 the Shotgun and slot 2 the CrossBow.
    const std::vector<WeaponType> expected = {WeaponType::AR, WeaponType::Shotgun, WeaponType::CrossBow};
    for (size_t i = 0; i < expected.size(); ++i) {
        Lanthorn::Shop::ShopItemUI* slot = screen->Slots()[i];
        // The cast gives null for an item of another kind, so a skin placed in the weapon shop
        // fails on the next line.
        auto* item = dynamic_cast<Lanthorn::Shop::PlayerWeaponItem*>(slot->ShopItem());
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(item->AssetName());
        EXPECT_NE(slot->image->picture, nullptr);
        EXPECT_EQ(slot->image->picture, item->ItemImage().picture);
        ASSERT_NE(item->Weapon(), nullptr);
        // The item holds something to instantiate, not a live weapon, so a copy is made in the
        // world to read its type and picture.
        Engine::SceneObject* copy = world->Instantiate(*item->Weapon());
        ASSERT_NE(copy, nullptr);
        auto* weapon = copy->GetComponent<Weapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->WeaponType(), expected[i]);
        EXPECT_EQ(weapon->WeaponImage(), item->ItemImage().picture);
        // Each copy goes before the next slot is checked, so the samples don't pile up in the
        // world.
        world->Destroy(*copy);
    }
    // Going back checks that the tabs switch both ways, not only from the skins to the weapons.
    ClickOn("Shops/Panel/Tabs/SkinsTab");
    EXPECT_TRUE(skinsArea.ActiveInHierarchy());
}

}  // namespace
