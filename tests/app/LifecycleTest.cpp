/*
 * Checks how the running app answers SDL's application lifecycle events and a phone's back key.
 * The fixture opens a preference store on a per-test file, hands it to the world, creates the
 * headless platform and loads the first scene. Tests then push raw SDL events, which take effect
 * when the next frame pumps the queue, and look at the game manager, the time scale, the key state
 * and the store's files. Whether values were flushed is judged from disk, by the journal's size
 * and by a copy of the main file, not through the open store.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/PlatformHookup.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "tests/support/KitWorld.h"

namespace {

namespace fs = std::filesystem;
using Lanthorn::Core::GameManager;

// The real scenes, headless, on a store in a real file: what the app runs on a phone,
// minus the window.
class AppLifecycleTest : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        // The headless window pumps SDL's queue once it runs: the events come from here.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Tests of this file may run at the same time: one store each.
        path = testing::TempDir() + "/skirmora_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
        // A file left by an aborted run would bring its old values into this one.
        RemoveStore(path);
        std::string error;
        prefs = Engine::PreferenceStore::Open(path, error);
        ASSERT_TRUE(prefs) << error;
        world->AddService(*prefs);
        AppOptions options;
        options.headless = true;
        platform = PlatformHookup::Create(options, *world, error);
        ASSERT_TRUE(platform) << error;
        ASSERT_TRUE(world->Scenes().LoadScene(0, Engine::LoadSceneMode::Single, error)) << error;
        Tick(2.0);
        ASSERT_NE(GameManager::Instance(), nullptr);
    }
    void TearDown() override {
        world->Shutdown();
        platform.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        Engine::Input::Reset();
        KitWorld::TearDown();
        RemoveStore(path);
    }

    static void RemoveStore(const std::string& file) {
        // A missing file is no error here: fs::remove just returns false.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix);
    }
    static void Send(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    uintmax_t JournalSize() const {
        std::error_code ec;
        const uintmax_t size = fs::file_size(path + "-wal", ec);
        // A journal that doesn't exist counts as empty instead of throwing.
        return ec ? 0 : size;
    }
    // What the main file alone holds, read from a copy without the journal.
    int StoredInMainFile(const std::string& key) {
        const std::string copy = path + ".copy";
        RemoveStore(copy);
        // Opening the original would also read its journal; the copy has none beside it, so a
        // value still waiting there is missing or stale here. The copy's name must be free, since
        // copy_file throws when the target exists.
        fs::copy_file(path, copy);
        std::string error;
        auto store = Engine::PreferenceStore::Open(copy, error);
        EXPECT_TRUE(store) << error;
        const int value = store ? store->GetInt(key, -1) : -1;
        store.reset();
        RemoveStore(copy);
        return value;
    }

    std::string path;
    std::unique_ptr<PlatformHookup> platform;
};

TEST_F(AppLifecycleTest, GoingToTheBackgroundPausesAPlayedGameAndFlushesTheStore) {
    struct Case {
        bool playing;
        bool pausedInBackground;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        GameManager& gm = *GameManager::Instance();
        if (c.playing) gm.StartGame();
        Tick(1.0);
        // The value differs per case, so the second can't pass on the 7 stored by the first.
        prefs->SetInt("LifecycleProbe", c.playing ? 7 : 8);
        // Without this the later check for an empty journal could pass with nothing to flush.
        ASSERT_GT(JournalSize(), 0u) << "committed values wait in the journal";

        Send(SDL_APP_WILLENTERBACKGROUND);
        Send(SDL_APP_DIDENTERBACKGROUND);
        Frame();
        EXPECT_EQ(gm.IsPaused(), c.pausedInBackground) << "playing " << c.playing;
        EXPECT_EQ(JournalSize(), 0u) << "the store was not flushed";
        EXPECT_EQ(StoredInMainFile("LifecycleProbe"), c.playing ? 7 : 8);
        EXPECT_EQ(StoredInMainFile("WalletCoins"), gm.CoinsWallet()->CurrentValue()) << "saved on the way out";

        // Back again, the pause stays until the player lifts it.
        Send(SDL_APP_WILLENTERFOREGROUND);
        Send(SDL_APP_DIDENTERFOREGROUND);
        Tick(1.0);
        EXPECT_EQ(gm.IsPaused(), c.pausedInBackground);
        EXPECT_EQ(Engine::Time::TimeScale(), c.pausedInBackground ? 0.0f : 1.0f);
        if (c.playing) {
            // Lifts the pause and ends the match, so the second case starts with no game being
            // played.
            gm.ContinuePause();
            gm.LoseGame();
            Tick(3.0);
        }
    }
}

TEST_F(AppLifecycleTest, ThePhonesBackButtonIsEscape) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The key symbol stays zero, so the key has to be recognised by its scancode.
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Frame();
    EXPECT_TRUE(Engine::Input::GetKeyDown(Engine::Key::Escape));
}

}  // namespace
