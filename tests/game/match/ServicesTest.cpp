// The game manager, the match, the sound manager and the preference store are found through the world that holds
// them: two worlds side by side each find their own, and a service goes with its owner.
#include "engine/core/Assets.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/combat/Match.h"
#include "game/match/LevelManager.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/Settings.h"
#include "kit/core/SoundManager.h"
#include "support/TestWorld.h"
#include "tests/support/TestFighter.h"
#include "tests/support/RoundParts.h"

namespace {

using Lanthorn::Core::GameManager;
using Lanthorn::Core::SoundManager;
using Skirmora::Core::LevelManager;

class ServicesTest : public TestSupport::TestWorld {
protected:
    struct Held {
        GameManager* game = nullptr;
        LevelManager* level = nullptr;
    };

    /// A level manager with its two required fighters (bare test fighters).
    static LevelManager& MakeLevel(Engine::World& into, const char* name) {
        auto& level = TestSupport::WithRoundParts(into.CreateObject(name).AddComponent<LevelManager>());
        level.player = &into.CreateObject("Player").AddComponent<TestSupport::TestFighter>();
        auto& enemy = into.CreateObject("Enemy").AddComponent<TestSupport::TestFighter>();
        enemy.isPlayer = false;
        level.enemy = &enemy;
        return level;
    }

    // The game manager template and a bare level manager, built into `into` (the game
    // manager's scene has build index 0: no menu is loaded).
    static Held Populate(Engine::World& into) {
        std::string error;
        EXPECT_TRUE(into.Scenes().LoadBuildList("scenes/build.json", error)) << error;
        into.Scenes().SetActiveScene(into.Scenes().CreateScene(into.Scenes().BuildList().at(0)));
        auto* t = Engine::Assets::Load<Engine::Template>("templates/GameManager", error);
        EXPECT_NE(t, nullptr) << error;
        Held held;
        if (Engine::SceneObject* o = t ? into.Instantiate(*t) : nullptr) held.game = o->GetComponent<GameManager>();
        held.level = &MakeLevel(into, "LevelManager");
        into.Frame(TestSupport::kFrame);
        return held;
    }
};

TEST_F(ServicesTest, TwoWorldsSideBySideEachFindTheirOwnServices) {
    const Held first = Populate(*world);
    auto secondPrefs = Engine::PreferenceStore::InMemory();
    Engine::World second;
    second.AddService(*secondPrefs);
    const Held other = Populate(second);
    ASSERT_TRUE(first.game && other.game);
    ASSERT_NE(first.game, other.game);
    ASSERT_TRUE(first.game->SoundManager() && other.game->SoundManager());

    struct Case {
        const char* name;
        Engine::World& world;
        const Held& held;
        const Engine::PreferenceStore* prefs;
    };
    for (const Case& c : {Case{"first", *world, first, prefs.get()}, Case{"second", second, other, secondPrefs.get()}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&Engine::Prefs::Store(&c.world), c.prefs);
        EXPECT_EQ(c.world.Service<GameManager>(), c.held.game);
        EXPECT_EQ(c.world.Service<SoundManager>(), c.held.game->SoundManager());
        EXPECT_EQ(c.world.Service<Skirmora::Combat::Match>(), c.held.level);
        EXPECT_EQ(LevelManager::In(c.world), c.held.level);
    }
    // Each world's kit writes its own store, the older world's too.
    first.game->CoinsWallet()->Add(5);
    other.game->CoinsWallet()->Add(7);
    other.game->SettingsManager()->GetSettingsBoolValue(Lanthorn::Core::SettingsValueType::Blood)->SetValue(false);
    EXPECT_EQ(prefs->GetInt("WalletCoins"), first.game->CoinsWallet()->CurrentValue());
    EXPECT_EQ(secondPrefs->GetInt("WalletCoins"), other.game->CoinsWallet()->CurrentValue());
    EXPECT_EQ(secondPrefs->GetInt("WalletCoins") - prefs->GetInt("WalletCoins"), 2);
    EXPECT_FALSE(prefs->HasKey("SettingsValueBlood"));
    EXPECT_EQ(secondPrefs->GetInt("SettingsValueBlood", -1), 0);
    // The forwards read the current world: the newest.
    EXPECT_EQ(GameManager::Instance(), other.game);
    EXPECT_EQ(LevelManager::Instance(), other.level);
}

TEST_F(ServicesTest, AServiceGoesWithItsOwnerAndANewerOneStays) {
    const Held held = Populate(*world);
    ASSERT_TRUE(held.game);
    LevelManager& newer = MakeLevel(*world, "Newer");
    EXPECT_EQ(LevelManager::In(*world), &newer) << "the last one created is found";
    world->Destroy(held.level->Object());
    Frame();
    EXPECT_EQ(LevelManager::In(*world), &newer) << "an older one going leaves the newer";
    world->Destroy(newer.Object());
    Frame();
    EXPECT_EQ(LevelManager::In(*world), nullptr);

    world->Destroy(held.game->Object());
    Frame();
    EXPECT_EQ(world->Service<GameManager>(), nullptr);
    EXPECT_EQ(world->Service<SoundManager>(), nullptr) << "the game manager's sound manager goes with it";
}

}  // namespace
